#pragma once

#include "album/album.h"
#include "album/folder_claim.h"
#include "client_area.h"
#include "journal_keeper.h"
#include "picture_loader.h"
#include "platform/dialogs.h"
#include "platform/screen_profile.h"

#include <QMainWindow>
#include <filesystem>
#include <functional>

// The program's one window, a view of the album and its commands. Its
// controls hold what the user types and chooses for the shown photo until a
// move, a choice or the export stores it into the album.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    // `decode` turns a photo file into its picture on the loader's workers.
    MainWindow(album::Album& album, platform::Dialogs& dialogs, std::filesystem::path programFolder,
               PictureLoader::Decoder decode = photo::loadStampedPicture,
               QWidget* parent = nullptr);

    // The folder of the photo that the command line names, opened before the
    // window is first shown. When it names no JPEG file, the window shows its
    // sample photograph. False when another running program has that folder
    // open: it comes forward (or this one says so), and this one should end.
    bool openCommandLine(const QString& commandLine);

    // Returns once the shown photo's picture, or its failure and message,
    // is in the window, running the event loop meanwhile: the picture comes
    // from a worker.
    void waitForShownPicture();
    // Returns once the pictures of the shown photo and its neighbours are
    // prepared (or found not to be pictures), and the shown one is in the
    // window: tests and benchmarks would race the workers otherwise.
    void waitForPreparedNeighbours();
    // Returns once every journal write handed over so far is made and the
    // window has taken in how it went: tests would race the writer otherwise.
    void waitForJournal() { journal_.flush(); }
    // When the program is about to end without its window closing (a
    // logout, a signal to end): what was typed is kept in the journal first.
    void keepBeforeEnd() { journal_.keepBeforeEnd(); }
    // Whether the neighbours of the shown photo are prepared while the user
    // looks at it; on from the start. Off, every show decodes its photo: the
    // benchmarks' measure of a window that does not look ahead.
    void setLookingAhead(bool on);
    // Where the screen's colour profile comes from: the desktop's unless
    // told otherwise. Taken at once when the window is shown.
    void useScreenProfiles(std::unique_ptr<platform::ScreenProfiles> profiles);

protected:
    void showEvent(QShowEvent* event) override;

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
    void connectControls();
    void buildMenus();

    // When another running program has the folder open, an open that
    // refuses says so; one that calls it has it come forward instead.
    using WhenHeld = album::FolderClaims::WhenHeld;
    bool open(const album::WorkFolder& folder, WhenHeld whenHeld = WhenHeld::Refuse);
    // The steps of an open, in their order.
    bool refuseTemporaryCopy(const album::WorkFolder& folder);
    bool claimFolder(const album::WorkFolder& folder, WhenHeld whenHeld);
    void leaveShownFolder();
    void showOpenResult(const album::WorkFolder& folder, album::Album::OpenResult result);
    void move(const std::function<void()>& step);
    void askAboutJournalWhenShown();
    void answerJournalNow();
    void showCurrentPhoto();
    // The shown photo's name, date, comment and choice, without its picture.
    void showCurrentData();
    void requestPicture();
    void receivePicture(const PictureLoader::Delivery& delivery);
    // The pictures follow the screen's colour profile: shown again in
    // another one.
    void watchScreen();
    void takeScreenProfile();
    void setPicture(const QImage& picture);
    void showSamplePhotograph();
    std::vector<QString> neighbourPaths() const;
    void storeShownPhoto();
    void lockCommentWhenLeftOut();

    album::Album& album_;
    platform::Dialogs& dialogs_;
    std::filesystem::path programFolder_;

    ClientArea controls_;

    int shownIndex_ = -1; // of the photo shown last, for the direction of travel
    // The show whose picture the box waits for: the current photo's.
    std::uint64_t pictureShow_ = 0;
    bool pictureFinal_ = true;  // its picture or its failure is in the box
    bool restoreAsked_ = false; // the journal's question is on its way
    bool busy_ = false;         // an export or a rename runs: drops wait
    // Outlives the journal, so that no other program opens the folder
    // before its last write.
    album::FolderClaims claims_;
    // Destroyed before the controls, whose typed text it keeps at the end.
    JournalKeeper journal_;
    // Last, so that its workers stop before the window's parts go.
    PictureLoader pictures_;
    // After it: no change of profile reaches the loader once it stops.
    std::unique_ptr<platform::ScreenProfiles> screenProfiles_;
    bool watchingScreen_ = false;
};
