/*
 * Stacks full-size panels in one transparent container and switches between them by hiding the
 * others and showing the chosen one. No current index is stored; the visible panel is found from
 * the widgets' own hidden flags.
 */
#include "kit/stack_view.h"

#include <QPointer>
#include <QWidget>
#include <vector>

#include "kit/kit_style.h"
#include "kit/theme.h"

class stack_view final : public QWidget {
  public:
    explicit stack_view(QWidget* parent) : QWidget(parent) {}
    // A destroyed panel leaves a null entry, so the indices returned by stack_view_add stay valid.
    std::vector<QPointer<QWidget>> panels;
};

stack_view* stack_view_create(QWidget* parent) {
    auto* v = new stack_view(parent);
    box_style(v, size_pct(100), size_pct(100), 0, OPA_TRANSP, COLOR_BLACK, 0, 0);
    return v;
}

int stack_view_add(stack_view* view, QWidget* panel) {
    if (!view || !panel) return -1;
    obj_set_floating(panel, true);
    panel->setParent(view);
    box_style(panel, size_pct(100), size_pct(100), -1, OPA_TRANSP, COLOR_BLACK, 0, 0);
    view->panels.emplace_back(panel);
    // The first panel shows at once, later ones start hidden. Showing must follow setParent, which
    // hides a widget.
    if (view->panels.size() == 1)
        stack_view_show(view, panel);
    else
        panel->hide();
    return static_cast<int>(view->panels.size()) - 1;
}

void stack_view_show(stack_view* view, QWidget* panel) {
    if (!view || !panel) return;
    for (auto& p : view->panels)
        if (p && p != panel) p->hide();
    panel->show();
}

void stack_view_show_index(stack_view* view, int index) {
    if (!view || index < 0 || index >= static_cast<int>(view->panels.size())) return;
    // A destroyed panel arrives as null and is ignored, leaving the current panel showing.
    stack_view_show(view, view->panels[index]);
}

QWidget* stack_view_visible(const stack_view* view) {
    int i = stack_view_visible_index(view);
    return i < 0 ? nullptr : view->panels[i].data();
}

int stack_view_visible_index(const stack_view* view) {
    if (!view) return -1;
    for (size_t i = 0; i < view->panels.size(); ++i)
        if (view->panels[i] && !view->panels[i]->isHidden()) return static_cast<int>(i);
    return -1;
}

QWidget* stack_view_widget(stack_view* view) {
    return view;
}
