#pragma once
// The scene file dialogs. The dialogs run on the user-interface thread (Qt's own file
// dialogs); the file is written or read on a short-lived worker thread that touches no
// widget. A read file reaches the user-interface thread only through the pending-import slot.
#include <QString>
#include <string>

class QFileDialog;

// The folder both dialogs open in: the user's documents folder, else the home folder.
QString scene_dialog_folder();
// "SCN Files (*.scn)" and "All Files (*.*)".
QString scene_dialog_filter();

// Copies the text and asks for a path; a confirmed path gets the text scrambled.
void scene_save_dialog(const std::string& text);
// Asks for a file; its text, unscrambled, is published to the pending-import slot. A file
// larger than a scene file can be is refused at once with its notice, and never read.
void scene_open_dialog();
// The dialog on screen, or null (tests drive it).
QFileDialog* scene_dialog_current();
// Files written by save workers since start (tests wait for it).
int scene_files_written();
