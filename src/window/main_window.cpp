#include "main_window.h"

#include "album/album_export.h"
#include "album/message_titles.h"
#include "coming_forward.h"
#include "folder_drops.h"
#include "help_document.h"
#include "photo/picture.h"
#include "platform/date_text.h"
#include "platform/files.h"
#include "platform/native_names.h"
#include "program_icon.h"
#include "program_info.h"
#include "qt_dialogs.h"
#include "window_font.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTextCursor>
#include <QWindow>

namespace {

using album::errorTitle;
using album::messageTitle;

const QString noPhotosText = QStringLiteral("先に、画像ファイルを指定して下さい");
const QString noEarlierText = QStringLiteral("これより前の画像ファイルはありません");
const QString noLaterText = QStringLiteral("これより次の画像ファイルはありません");
const QString cannotShowText = QStringLiteral("を表示できません");
const QString nothingFoundText = QStringLiteral("検索対象ありませんでした。");
const QString cutToCapacityText =
    QStringLiteral("画像ファイルが201個を超えています。最初の201個を読み込みました");
const QString cannotOpenText = QStringLiteral("を開けません");
const QString renamedText = QStringLiteral("画像ファイル名を小文字にしました");
const QString cannotRenameText = QStringLiteral("の名前を変更できませんでした");
const QString heldElsewhereText =
    QStringLiteral("このフォルダーは、別の Miramido のウィンドウで開いています。");
const QString temporaryCopyText = QStringLiteral(
    "このフォルダーは一時的なコピーです。先に、画像ファイルをコンピューターにコピーして下さい");
const QString versionTitle = QStringLiteral("バージョン情報");

// The version box's number is the project's, as --version writes it.
QString versionText()
{
    return QStringLiteral("Miramido\r\n\r\nバージョン%1\r\n"
                          "Copyright (C) 2026 The Miramido developers")
        .arg(program::versionNumber());
}

} // namespace

MainWindow::MainWindow(album::Album& album, platform::Dialogs& dialogs,
                       std::filesystem::path programFolder, PictureLoader::Decoder decode,
                       QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      album_(album), dialogs_(dialogs), programFolder_(std::move(programFolder)),
      claims_(album::defaultJournalFolder()),
      journal_(album, dialogs, album::defaultJournalFolder()),
      pictures_(
          [this](PictureLoader::Delivery delivery) {
              // On a worker: the window takes it on its own thread.
              QMetaObject::invokeMethod(
                  this, [this, delivery = std::move(delivery)] { receivePicture(delivery); },
                  Qt::QueuedConnection);
          },
          std::move(decode)),
      screenProfiles_(platform::desktopScreenProfiles())
{
    setWindowTitle(platform::programName);
    // The program's icon, for the window and for the boxes it shows, also
    // those without a parent before it first appears. Drawn, not read from a
    // picture file: Qt reads one through every image format plugin of the
    // system, loading them all (3 ms with Debian's), before the first paint.
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(drawProgramIcon(32))));
    useWindowFont(*this);
    controls_ = buildClientArea(*this);
    connectControls();
    buildMenus();
    journal_.watch(controls_.commentEdit);
    // A photo or a folder dropped on the window opens as the open dialog
    // would open it.
    auto* drops = new FolderDrops(
        *this, [this] { return !busy_; },
        [this](const album::WorkFolder& folder) { open(folder); });
    drops->watch(controls_.commentEdit);
    drops->watch(controls_.commentEdit->viewport());
    new ComingForward(*this, claims_, dialogs_);
    // A logout or a shutdown asks before it ends the program, which may not
    // get as far as closing its window (Windows ends it once it answers).
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { keepBeforeEnd(); });
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    controls_.openButton->setFocus();
}

void MainWindow::connectControls()
{
    connect(controls_.openButton, &QPushButton::clicked, this, &MainWindow::openFolder);
    connect(controls_.previousButton, &QPushButton::clicked, this, &MainWindow::showPrevious);
    connect(controls_.nextButton, &QPushButton::clicked, this, &MainWindow::showNext);
    connect(controls_.exportButton, &QPushButton::clicked, this, &MainWindow::exportAlbum);
    connect(controls_.lowerCaseButton, &QPushButton::clicked, this,
            &MainWindow::lowerCaseFileNames);
    // Only a click by the user stores the choice; a selection made by the
    // window itself, as it shows a photo, does not.
    connect(controls_.choiceGroup, &QButtonGroup::buttonClicked, this, &MainWindow::setIncluded);
}

void MainWindow::buildMenus()
{
    const auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        // A drop-down menu is a window of its own and would not inherit it.
        m->setFont(font());
        return m;
    };
    const auto item = [this](QMenu* m, const char* name, const QString& caption, auto command) {
        QAction* action = m->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, command);
    };
    // Kept in the window, below which the layout is measured, also on desktops
    // that would move it to a global menu bar.
    menuBar()->setNativeMenuBar(false);

    QMenu* file = menu("fileMenu", QStringLiteral("ファイル(&F)"));
    item(file, "openAction", QStringLiteral("開く(&P)"), &MainWindow::openFolder);
    item(file, "exportAction", QStringLiteral("出力(&U)"), &MainWindow::exportAlbum);
    // Closing ends the program at once: nothing is asked; the journal keeps
    // what was typed.
    item(file, "exitAction", QStringLiteral("終了(&E)"), &MainWindow::close);
    QMenu* move = menu("moveMenu", QStringLiteral("移動(&M)"));
    item(move, "firstAction", QStringLiteral("最初(&G)"), &MainWindow::showFirst);
    item(move, "lastAction", QStringLiteral("最後(&Y)"), &MainWindow::showLast);
    QMenu* help = menu("helpMenu", QStringLiteral("ヘルプ(&H)"));
    item(help, "contentsAction", QStringLiteral("目次(&M)"), &MainWindow::openHelp);
    item(help, "versionAction", QStringLiteral("バージョン(&V)"), &MainWindow::showVersion);
}

bool MainWindow::openCommandLine(const QString& commandLine)
{
    if (const auto folder = album::folderFromCommandLine(commandLine))
        if (!open(*folder, WhenHeld::CallHolder))
            return false;
    // Our sample photograph until the first folder; a start with a photo
    // need not decode it.
    if (album_.isEmpty())
        showSamplePhotograph();
    return true;
}

// Decoded as the photos are, not by Qt's reader, which would load every image
// format plugin of the system before the first paint.
void MainWindow::showSamplePhotograph()
{
    QFile sample(QStringLiteral(":/sample.jpg"));
    if (!sample.open(QIODevice::ReadOnly))
        return;
    setPicture(photo::decodePicture(sample, sample.size(),
                                    controls_.pictureLabel->size() *
                                        controls_.pictureLabel->devicePixelRatio())
                   .picture);
}

void MainWindow::waitForShownPicture()
{
    while (!pictureFinal_)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void MainWindow::waitForPreparedNeighbours()
{
    pictures_.waitUntilIdle();
    waitForShownPicture();
}

void MainWindow::setLookingAhead(bool on)
{
    pictures_.setEnabled(on);
    if (!pictureFinal_)
        requestPicture(); // the decode it waited for was dropped
}

void MainWindow::openFolder()
{
    // A cancelled dialog changes nothing.
    // The dialog starts in the work folder, the current directory until the
    // first one.
    if (const auto folder = album::folderFromDialog(
            dialogs_.openFileDialog(QStringLiteral("*.jpg"), album_.folderPath())))
        open(*folder);
}

// False, opening nothing, when another running program has the folder open:
// two programs would each write the folder's journal from their own view.
// Hence the order of the steps: nothing here changes before the folder is
// claimed; the folder left lets go of its pictures and gives its journal what
// was typed before the album reads the new one; and the new journal is read
// before the first photo shows, and before the other claims are given up.
bool MainWindow::open(const album::WorkFolder& folder, WhenHeld whenHeld)
{
    if (refuseTemporaryCopy(folder))
        return true;
    if (!claimFolder(folder, whenHeld))
        return false;
    leaveShownFolder();
    showOpenResult(folder, album_.open(folder));
    return true;
}

// Another program's copy (a photo in a .zip folder or on a phone) goes with
// its other files: no work folder for comments and a page.
bool MainWindow::refuseTemporaryCopy(const album::WorkFolder& folder)
{
    if (!platform::isTemporaryFolder(folder.path))
        return false;
    dialogs_.messageBox(temporaryCopyText, messageTitle);
    return true;
}

// False when another program has the folder open; it comes forward, or the
// user is told.
bool MainWindow::claimFolder(const album::WorkFolder& folder, WhenHeld whenHeld)
{
    switch (claims_.claim(folder.path, whenHeld)) {
    case album::FolderClaims::Outcome::HandedOver:
        return false;
    case album::FolderClaims::Outcome::HeldElsewhere:
        dialogs_.messageBox(heldElsewhereText, messageTitle);
        return false;
    case album::FolderClaims::Outcome::Claimed:
    case album::FolderClaims::Outcome::Unclaimable:
        break;
    }
    return true;
}

void MainWindow::leaveShownFolder()
{
    // The names of another folder, or of this one after a failed open, may
    // mean other files. A picture still to come stays as far as it came.
    pictures_.forget();
    pictureFinal_ = true;
    shownIndex_ = -1;
    // What was typed for the folder open so far stays in its journal.
    journal_.stored();
}

void MainWindow::showOpenResult(const album::WorkFolder& folder, album::Album::OpenResult result)
{
    switch (result) {
    case album::Album::OpenResult::FolderUnavailable:
        claims_.dropLatest();
        dialogs_.messageBox(folder.path + QLatin1Char(' ') + cannotOpenText, messageTitle);
        return;
    case album::Album::OpenResult::NothingFound:
        claims_.releaseAll();
        journal_.closed();
        // No title of its own: the box shows the program's name. The window
        // goes on showing what it showed.
        dialogs_.messageBox(nothingFoundText, QString());
        return;
    case album::Album::OpenResult::Opened:
    case album::Album::OpenResult::CutToCapacity:
        // From here on nothing writes over the journal until its question is
        // answered. Its opening waits for the last write of the folder left,
        // whose claim is then given up.
        journal_.opened();
        claims_.keepLatest();
        showCurrentPhoto();
        controls_.setPhotoCommandsEnabled(true);
        if (result == album::Album::OpenResult::CutToCapacity)
            dialogs_.messageBox(cutToCapacityText, messageTitle);
        askAboutJournalWhenShown();
        return;
    }
}

// The journal's question, or its note that it cannot be read, comes in front
// of the window once it shows the folder's first photo, so that the person
// sees what it is about.
void MainWindow::askAboutJournalWhenShown()
{
    if (!journal_.pendingWhenShown() || !isVisible() || !pictureFinal_ || restoreAsked_)
        return;
    restoreAsked_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            restoreAsked_ = false;
            if (!journal_.pendingWhenShown() || !isVisible() || !pictureFinal_)
                return;
            // Asked once the box in front, if any, is closed.
            if (putOffWhileABoxIsOpen(this, [this] { askAboutJournalWhenShown(); }))
                return;
            answerJournalNow();
        },
        Qt::QueuedConnection);
}

// The journal's question (or its note), at once: before a command acts on
// what the journal would give back (a move, a choice, a rename, an export).
// What was typed into the comment box before the answer stays, after what
// the journal gives back to the photo.
void MainWindow::answerJournalNow()
{
    // Asked only of a window on the screen, in front of which it comes.
    if (!journal_.pendingWhenShown() || !isVisible())
        return;
    const QString typed = commentText(*controls_.commentEdit);
    const bool edited = typed != album_.current().comment;
    if (!journal_.tellWhenShown())
        return;
    if (edited) {
        const QString restored = album_.current().comment;
        album_.storeCurrent(
            restored.isEmpty() || restored == typed ? typed : restored + QLatin1Char('\n') + typed,
            album_.current().included);
        journal_.stored();
    }
    showCurrentData();
    // The typing goes on where it was, after what was typed.
    if (edited)
        controls_.commentEdit->moveCursor(QTextCursor::End);
}

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    watchScreen();
    askAboutJournalWhenShown();
}

void MainWindow::useScreenProfiles(std::unique_ptr<platform::ScreenProfiles> profiles)
{
    screenProfiles_ = std::move(profiles);
    watchingScreen_ = false;
    if (windowHandle() != nullptr && isVisible())
        watchScreen();
}

// Once the window has its place on a screen; a move to another screen, or
// the desktop's word of another profile, takes it again.
void MainWindow::watchScreen()
{
    if (!watchingScreen_) {
        watchingScreen_ = true;
        connect(windowHandle(), &QWindow::screenChanged, this, &MainWindow::takeScreenProfile,
                Qt::UniqueConnection);
        screenProfiles_->watch([this] { takeScreenProfile(); });
    }
    takeScreenProfile();
}

void MainWindow::takeScreenProfile()
{
    QWindow* window = windowHandle();
    if (window == nullptr)
        return;
    if (pictures_.setScreenProfile(screenProfiles_->profileFor(*window)) && !album_.isEmpty())
        requestPicture();
}

void MainWindow::showCurrentPhoto()
{
    showCurrentData();
    requestPicture();
}

void MainWindow::showCurrentData()
{
    const album::Photo& photo = album_.current();
    controls_.fileNameLabel->setText(photo.fileName);
    controls_.dateLabel->setText(platform::dateTextGeneral(photo.modified));
    controls_.pictureLabel->setAccessibleName(photo.fileName);
    controls_.commentEdit->setPlainText(photo.comment);
    (photo.included ? controls_.includeButton : controls_.leaveOutButton)->setChecked(true);
    lockCommentWhenLeftOut();
}

// The picture comes at once when it is prepared; else the box shows grey, or
// the photo's thumbnail, until the workers deliver it. Never the picture of
// the photo shown before beside this photo's name.
void MainWindow::requestPicture()
{
    // A move keeps going the same way, so its neighbours decode beside it; a
    // folder just opened leaves the cores to its first photo and the window.
    const bool moved = shownIndex_ >= 0 && shownIndex_ != album_.currentIndex();
    const PictureLoader::Shown shown = pictures_.show(
        album_.filePath(album_.currentIndex()), neighbourPaths(),
        controls_.pictureLabel->size() * controls_.pictureLabel->devicePixelRatio(),
        moved ? PictureLoader::Neighbours::BesideShown : PictureLoader::Neighbours::AfterShown);
    shownIndex_ = album_.currentIndex();
    pictureShow_ = shown.show;
    pictureFinal_ = !shown.picture.isNull();
    setPicture(shown.picture);
    askAboutJournalWhenShown();
}

void MainWindow::receivePicture(const PictureLoader::Delivery& delivery)
{
    if (delivery.show != pictureShow_ || pictureFinal_)
        return; // the user has moved on
    switch (delivery.kind) {
    case PictureLoader::Delivery::Kind::Thumbnail:
        setPicture(delivery.picture);
        return;
    case PictureLoader::Delivery::Kind::Picture:
        pictureFinal_ = true;
        setPicture(delivery.picture);
        askAboutJournalWhenShown();
        return;
    case PictureLoader::Delivery::Kind::Failure:
        pictureFinal_ = true;
        setPicture({});
        // The photo's name, date, comment and choice are in the window
        // already, so no other photo can receive its comment.
        dialogs_.messageBox(album_.current().fileName + QLatin1Char(' ') + cannotShowText,
                            errorTitle);
        askAboutJournalWhenShown();
        return;
    }
}

// Decoded for the box's device pixels, so that a dense screen shows the
// photo as sharp as it can, and the box then draws it one to one. The label
// scales to the same rounded size when it paints. A null picture is the grey
// box: the label's own grey background, which costs no picture of the box's
// size to make and fill.
void MainWindow::setPicture(const QImage& picture)
{
    controls_.pictureLabel->setAutoFillBackground(picture.isNull());
    if (picture.isNull()) {
        controls_.pictureLabel->clear();
        return;
    }
    QPixmap shown = QPixmap::fromImage(picture);
    shown.setDevicePixelRatio(controls_.pictureLabel->devicePixelRatio());
    controls_.pictureLabel->setPixmap(shown);
}

// The photos beside the current one: the two in the direction of travel
// first, as the next moves most likely go on the same way, then the one
// behind. At either end of the folder the way can only turn.
std::vector<QString> MainWindow::neighbourPaths() const
{
    const int current = album_.currentIndex();
    const bool backward = current == album_.count() - 1 || (current != 0 && current < shownIndex_);
    const int ahead = backward ? -1 : 1;
    std::vector<QString> paths;
    for (const int step : {ahead, 2 * ahead, -ahead}) {
        const int index = current + step;
        if (index >= 0 && index < album_.count())
            paths.push_back(album_.filePath(index));
    }
    return paths;
}

void MainWindow::storeShownPhoto()
{
    answerJournalNow();
    // Neither choice selected counts as left out.
    album_.storeCurrent(commentText(*controls_.commentEdit), controls_.includeButton->isChecked());
    journal_.stored();
}

void MainWindow::lockCommentWhenLeftOut()
{
    // A left-out photo keeps its comment visible, greyed and read-only.
    const bool included = album_.current().included;
    QPalette palette = controls_.commentEdit->palette();
    palette.setColor(QPalette::Base,
                     QApplication::palette().color(included ? QPalette::Base : QPalette::Button));
    controls_.commentEdit->setReadOnly(!included);
    controls_.commentEdit->setPalette(palette);
}

void MainWindow::setIncluded()
{
    // The choice just made holds over what the journal gives back.
    const bool included = controls_.includeButton->isChecked();
    answerJournalNow();
    (included ? controls_.includeButton : controls_.leaveOutButton)->setChecked(true);
    storeShownPhoto();
    lockCommentWhenLeftOut();
}

// Every move stores the shown photo before it moves, or refuses with a
// message, and then shows the current photo, also after a refusal.
void MainWindow::move(const std::function<void()>& step)
{
    if (album_.isEmpty()) {
        dialogs_.messageBox(noPhotosText, messageTitle);
        return;
    }
    storeShownPhoto();
    step();
    showCurrentPhoto();
}

void MainWindow::showPrevious()
{
    move([this] {
        if (!album_.moveToPrevious())
            dialogs_.messageBox(noEarlierText, messageTitle);
    });
}

void MainWindow::showNext()
{
    move([this] {
        if (!album_.moveToNext())
            dialogs_.messageBox(noLaterText, messageTitle);
    });
}

void MainWindow::showFirst()
{
    move([this] { album_.moveToFirst(); });
}

void MainWindow::showLast()
{
    move([this] { album_.moveToLast(); });
}

void MainWindow::exportAlbum()
{
    if (album_.isEmpty()) {
        dialogs_.messageBox(noPhotosText, messageTitle);
        return;
    }
    const QScopedValueRollback busy(busy_, true);
    storeShownPhoto();
    album::exportAlbum(album_.photos(), album_.folderPath(), album_.folder().shownPath,
                       programFolder_, dialogs_);
}

void MainWindow::lowerCaseFileNames()
{
    const QScopedValueRollback busy(busy_, true);
    // The journal knows the photos by their names so far.
    answerJournalNow();
    pictures_.forget(); // prepared under the old names
    // What was typed into the comment box stays there, not yet stored.
    const std::optional<QString> notRenamed = album_.lowerCaseFileNames();
    journal_.stored(); // the journal follows the new names
    controls_.fileNameLabel->setText(album_.current().fileName);
    controls_.pictureLabel->setAccessibleName(album_.current().fileName);
    // A picture still to come was being read under the old name.
    if (!pictureFinal_)
        requestPicture();
    if (notRenamed) {
        dialogs_.messageBox(*notRenamed + QLatin1Char(' ') + cannotRenameText, errorTitle);
        return;
    }
    dialogs_.messageBox(renamedText, messageTitle);
}

void MainWindow::openHelp()
{
    // When there is no document, nothing happens: no message.
    if (const auto document = findHelpDocument(programFolder_))
        dialogs_.openDocument(platform::fromPath(*document));
}

void MainWindow::showVersion()
{
    dialogs_.messageBox(versionText(), versionTitle, platform::MessageIcon::Information);
}
