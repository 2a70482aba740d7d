#pragma once
// The surface's own file chooser, drawn over the whole screen in the surface's look: a path bar
// with an "up" button, a finger-sized list of folders and files of one suffix with touch
// scrolling, a name field when saving, and the accept and cancel buttons. Folders are read on a
// worker thread (platform/folder_read.h), so a slow disk never freezes the screen; the list is
// bounded. Every file name is shown as plain text. Overwriting an existing file asks first.
//
// The chooser is a child of the screen (kit/ui_screen.h) that is hidden while the unlock
// screen is pinned and shown again after it.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "platform/folder_read.h"

class QLabel;
class strip_button;
class text_list;

inline constexpr int FILE_CHOOSER_ROW_HEIGHT = 56;
inline constexpr uint32_t FILE_CHOOSER_POLL_MS = 20;

enum class file_chooser_kind { save, open };

struct file_chooser_setup {
    file_chooser_kind kind = file_chooser_kind::open;
    // Where it opens: the first of these folders that can be read (the last one used, then a
    // default); the chooser says why when none can.
    std::vector<std::string> folders;
    std::string name;             // save: the name field's first text
    std::string suffix = ".scn";  // the files listed, and added to a saved name without it
};

class file_chooser : public QWidget {
  public:
    // Called with the chosen path after the chooser has closed.
    using chosen_fn = std::function<void(const std::string& path)>;

    file_chooser(QWidget* screen, file_chooser_setup setup, chosen_fn on_chosen);
    ~file_chooser() override;

    file_chooser_kind kind() const { return setup_.kind; }
    // The folder shown (empty until the first read has ended).
    const std::string& folder() const { return folder_; }
    const std::string& name() const { return name_; }
    bool reading() const { return reading_ != nullptr; }
    const std::vector<folder_entry>& entries() const { return entries_; }

    // What the user does, also for tests that name the control rather than its position.
    void open_folder(const std::string& path);
    void go_up();
    void set_name(const std::string& name);
    void accept();
    void cancel();

    QWidget* path_bar() const { return path_bar_; }
    strip_button* up_button() const { return up_; }
    text_list* list() const { return list_; }
    QLabel* status_label() const { return status_; }
    QLabel* name_field() const { return name_field_; }  // null when opening
    strip_button* accept_button() const { return accept_; }
    strip_button* cancel_button() const { return cancel_; }
    // The overwrite question, null unless it is up.
    QWidget* replace_box() const { return replace_box_; }
    strip_button* replace_button() const { return replace_yes_; }
    strip_button* replace_cancel_button() const { return replace_no_; }

    // Row index of an entry by name, or -1.
    int row_of(const std::string& name) const;

    // Lays the list and its status over the list's frame (after a resize).
    void place_parts();
    // Hands a finished read to its chooser (the folder reads' poll).
    void read_done(const void* job, const std::string& path, const folder_listing& listing);

  private:
    void build(QWidget* panel);
    void start_read(std::vector<std::string> candidates);
    void row_tapped(int index);
    void show_status(const QString& text, uint16_t color);
    void edit_name();
    void ask_replace(const std::string& path);
    void finish(const std::string& path);

    file_chooser_setup setup_;
    chosen_fn on_chosen_;
    std::string folder_;
    std::string name_;
    std::vector<folder_entry> entries_;
    bool truncated_ = false;
    const void* reading_ = nullptr;  // the read this chooser waits for

    QWidget* frame_ = nullptr;
    QWidget* path_bar_ = nullptr;
    strip_button* up_ = nullptr;
    text_list* list_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* name_field_ = nullptr;
    strip_button* accept_ = nullptr;
    strip_button* cancel_ = nullptr;
    QPointer<QWidget> replace_box_;
    strip_button* replace_yes_ = nullptr;
    strip_button* replace_no_ = nullptr;
};

// Folder reads started and not joined yet.
int file_chooser_reads_running();
// Waits for every folder read (the end of the program, the reset of tests).
void file_chooser_reads_join();
