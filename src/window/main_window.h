#pragma once

#include "album/album.h"
#include "journal_keeper.h"
#include "picture_look_ahead.h"
#include "platform/dialogs.h"

#include <QMainWindow>
#include <filesystem>
#include <functional>

class QAction;
class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

// The program's one window, a view of the album and its commands. Its
// controls hold what the user types and chooses for the shown photo until a
// move, a choice or the export stores it into the album.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    MainWindow(album::Album& album, platform::Dialogs& dialogs, std::filesystem::path programFolder,
               QWidget* parent = nullptr);

    // The folder of the photo that the command line names, opened before the
    // window is first shown. Nothing happens when it names no JPEG file.
    void openCommandLine(const QString& commandLine);

    // Returns once the pictures of the shown photo's neighbours are prepared
    // (or found not to be pictures): tests and benchmarks would race the
    // worker otherwise.
    void waitForPreparedNeighbours();
    // Whether the neighbours of the shown photo are prepared while the user
    // looks at it; on from the start. Off, every show decodes its photo: the
    // benchmarks' measure of a window that does not look ahead.
    void setLookingAhead(bool on);

private slots:
    void openFolder();
    void showPrevious();
    void showNext();
    void showFirst();
    void showLast();
    void setIncluded();
    void exportAlbum();
    void lowerCaseFileNames();
    void openHelp();
    void showVersion();

private:
    void buildControls();
    void buildMenus();
    void enablePhotoCommands();

    void open(const album::WorkFolder& folder);
    void move(const std::function<void()>& step);
    void showCurrentPhoto();
    std::vector<QString> neighbourNames() const;
    void storeShownPhoto();
    void lockCommentWhenLeftOut();

    album::Album& album_;
    platform::Dialogs& dialogs_;
    std::filesystem::path programFolder_;

    QPushButton* openButton_ = nullptr;
    QPushButton* previousButton_ = nullptr;
    QPushButton* nextButton_ = nullptr;
    QPushButton* exportButton_ = nullptr;
    QPushButton* lowerCaseButton_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    QLabel* dateLabel_ = nullptr;
    QLabel* pictureLabel_ = nullptr;
    QRadioButton* includeButton_ = nullptr;
    QRadioButton* leaveOutButton_ = nullptr;
    QButtonGroup* choiceGroup_ = nullptr;
    QPlainTextEdit* commentEdit_ = nullptr;

    PictureLookAhead pictures_;
    int shownIndex_ = 0; // of the photo shown last, for the direction of travel
    // Destroyed before the controls, whose typed text it keeps at the end.
    JournalKeeper journal_;
};
