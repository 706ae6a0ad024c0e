#pragma once

#include "platform/dialogs.h"

#include <QMainWindow>
#include <array>
#include <filesystem>
#include <functional>

class QAction;
class QButtonGroup;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The program's one window. Its controls double as the editing buffer of the
// photo it shows; every command of the program is one of its handlers.
//
// The handlers are grouped by what they work on: the folder selection,
// browsing and renaming live under catalogue/, the export under export/, and
// the layout and the exit, help and version commands here.
class Main : public QMainWindow
{
    Q_OBJECT

public:
    // Runs Form_Load, so a folder named on the command line is scanned and
    // its oldest photo shown before the window is first shown.
    Main(platform::Dialogs& dialogs, const QString& commandLine,
         std::filesystem::path programFolder, QWidget* parent = nullptr);

    QString work_dir; // the work folder as it was named, to change directory
    QString disp_dir; // the work folder as the messages show it

    // Controls, named as the handlers know them.
    QPushButton* k_open = nullptr;
    QPushButton* k_decre = nullptr;
    QPushButton* k_incre = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* l_file_name = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* l_file_date = nullptr;
    QPushButton* k_list = nullptr;
    QLabel* Image1 = nullptr;
    std::array<QRadioButton*, 2> k_out_sw{};
    QPlainTextEdit* l_comment = nullptr;
    QPushButton* k_komoji = nullptr;

    QMenu* m_file = nullptr;
    QAction* m_open = nullptr;
    QAction* m_save = nullptr;
    QAction* m_end = nullptr;
    QMenu* m_move = nullptr;
    QAction* m_first = nullptr;
    QAction* m_last = nullptr;
    QMenu* mm_help = nullptr;
    QAction* m_help = nullptr;
    QAction* m_version = nullptr;

    // Folder selection and scan.
    void Form_Load();
    void k_open_Click();
    void m_open_Click();
    void z_read_sort();

    // Browsing and annotation.
    void z_show_data();
    void z_set_comment();
    void z_get_usr_data();
    void k_out_sw_Click(int index);
    void k_decre_Click();
    void k_incre_Click();
    void m_first_Click();
    void m_last_Click();

    // Renaming.
    void k_komoji_Click();

    // Export.
    void k_list_Click();
    void m_save_Click();
    void z_write_log();

    // Window commands.
    void m_end_Click();
    void m_help_Click();
    void m_version_Click();

protected:
    void closeEvent(QCloseEvent* event) override; // Form_Unload

private:
    void buildControls();
    void buildMenus();
    void wireEvents();
    void enablePhotoCommands();
    void selectFolder(const QString& workDir, const QString& dispDir);
    void browse(const std::function<void()>& changeIndex);

    platform::Dialogs& dialogs_;
    QString commandLine_;
    std::filesystem::path programFolder_;
    QButtonGroup* outSwGroup_ = nullptr;
};
