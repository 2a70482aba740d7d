#pragma once
// The scene file dialogs. The dialogs run on the user-interface thread (Qt's own file
// dialogs); the file is written or read on a worker thread that touches no widget and that
// the program joins (when it is done, at the reset and at exit). A read file reaches the
// user-interface thread only through the pending-import slot; a save's result through its
// worker's done flag, which a 20 ms timer of the user-interface thread polls.
#include <QString>
#include <string>

class QFileDialog;

// The folder both dialogs open in: the user's documents folder, else the home folder.
QString scene_dialog_folder();
// "SCN Files (*.scn)" and "All Files (*.*)".
QString scene_dialog_filter();

// Copies the text and asks for a path; a confirmed path gets the text scrambled, written
// whole or not at all (an existing file is replaced only by a complete one). When the file
// is on the disk the user sees "导出成功!" in green, else "导出失败: <reason>" in red.
void scene_save_dialog(const std::string& text);
// Asks for a file; its text, unscrambled, is published to the pending-import slot. A file
// larger than a scene file can be is refused at once with its notice, and never read.
void scene_open_dialog();
// The dialog on screen, or null (tests drive it).
QFileDialog* scene_dialog_current();
// Saves finished and reported since the reset, written or not (tests wait for it).
int scene_files_written();
// File workers started and not joined yet.
int scene_workers_running();
// Waits for every file worker (the end of the program): no file is left half-written.
void scene_workers_join();
// Joins the workers and forgets their results, the dialog and the count (tests start fresh).
void scene_dialogs_reset();
