#pragma once
// The scene file dialogs. The surface's own file chooser (widgets/file_chooser.h) asks for the
// file on the user-interface thread, in the folder used last (kept in nativecfg.ini); the file
// is written or read on a worker thread that touches no widget and that the program joins
// (when it is done, at the reset and at exit). A read file reaches the
// user-interface thread only through the pending-import slot; a save's result through its
// worker's done flag, which a 20 ms timer of the user-interface thread polls.
#include <string>
#include <vector>

class file_chooser;

// Where the choosers open: the folder used last, else "scenes" in the working directory, else
// the home folder (the first of them that can be read).
std::vector<std::string> scene_dialog_folders();
// The file name a mode's export suggests: its name with ".scn", with what a file name cannot
// hold ('/', control characters) replaced; "mode<n>.scn" for an empty name.
std::string scene_file_name_for(const std::string& mode_name, int mode);

// Copies the text and asks for a path, the name field holding `file_name`; a confirmed path
// gets the text scrambled, written whole or not at all (an existing file is replaced only by a
// complete one, and only once the user said so). When the file is on the disk the user sees
// "导出成功!" in green, else "导出失败: <reason>" in red.
void scene_save_dialog(const std::string& text, const std::string& file_name);
// Asks for a file; its text, unscrambled, is published to the pending-import slot. A file
// larger than a scene file can be is refused at once with its notice, and never read.
void scene_open_dialog();
// The chooser on screen, or null (tests drive it).
file_chooser* scene_dialog_current();
// Saves finished and reported since the reset, written or not (tests wait for it).
int scene_files_written();
// File workers started and not joined yet.
int scene_workers_running();
// Waits for every file worker and folder read (the end of the program): no file is left
// half-written.
void scene_workers_join();
// Joins the workers and forgets their results, the dialog and the count (tests start fresh).
void scene_dialogs_reset();
