#pragma once
// A transparent container that shows one of its panels.
class QWidget;
class stack_view;

stack_view* stack_view_create(QWidget* parent);
int stack_view_add(stack_view* view, QWidget* panel);  // index of the new panel
void stack_view_show(stack_view* view, QWidget* panel);
void stack_view_show_index(stack_view* view, int index);
QWidget* stack_view_visible(const stack_view* view);
int stack_view_visible_index(const stack_view* view);  // -1 when none
QWidget* stack_view_widget(stack_view* view);          // the container itself
