/*
 * Builds the main window with its controls and menus, and connects their signals to the handlers.
 * The constructor runs the steps in a fixed order: controls, menus, connections, then the size,
 * the focus and Form_Load. The controls sit at fixed places in one client widget and belong to
 * their Qt parents, so the members that point to them delete nothing. Message boxes and the help
 * document go through the `dialogs_` object, which the caller supplies and which must outlive the
 * window.
 */
#include "main.h"

#include "platform/files.h"
#include "platform/native_names.h"

#include <QAction>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Positions and sizes are laid out in twips: 15 twips make one pixel at
// 96 dpi. Qt's own scaling takes care of other screens.
QRect twips(int left, int top, int width, int height)
{
    // Whole division: a width of 9600 twips becomes 640 pixels, and a remainder below 15 twips is
    // lost.
    return {left / 15, top / 15, width / 15, height / 15};
}

// 653 by 568 pixels, without the menu bar.
const QSize clientArea = twips(0, 0, 9795, 8520).size();

const QString versionTitle = QStringLiteral("バージョン情報");
const QString versionText = QStringLiteral("Miramido\r\n\r\nバージョン1.00\r\n"
                                           "Copyright (C) 2026 The Miramido developers");
const char* const helpFileName = "Vistora.hlp";

} // namespace

// CustomizeWindowHint switches off the default title bar buttons, so just those listed appear.
// Maximize is left out, in keeping with a window of fixed size.
Main::Main(platform::Dialogs& dialogs, const QString& commandLine,
           std::filesystem::path programFolder, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      dialogs_(dialogs), commandLine_(commandLine), programFolder_(std::move(programFolder))
{
    setWindowTitle(platform::programName);
    setWindowIcon(QIcon(QStringLiteral(":/miramido.png")));
    // Controls and menus come before wireEvents, which connects through their pointers: a null
    // sender connects nothing. Form_Load runs last, when everything it could touch exists.
    buildControls();
    buildMenus();
    wireEvents();
    // The window takes the size its layout asks for, the fixed client widget plus the menu bar,
    // and the user cannot resize it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    k_open->setFocus();
    Form_Load();
}

void Main::buildControls()
{
    auto* client = new QWidget(this);
    client->setFixedSize(clientArea);
    setCentralWidget(client);

    // The buttons are children of `client`, so their places count from its top left corner, below
    // the menu bar.
    const auto button = [client](const QString& name, const QString& caption, QRect place) {
        auto* b = new QPushButton(caption, client);
        b->setObjectName(name);
        b->setGeometry(place);
        b->setAutoDefault(false);
        return b;
    };
    const auto label = [client](const QString& name, const QString& caption, QRect place) {
        auto* l = new QLabel(caption, client);
        l->setObjectName(name);
        l->setGeometry(place);
        // Keeps a file name that looks like markup from being shown as rich text.
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };

    k_open = button(QStringLiteral("k_open"), QStringLiteral("開く(&O)"), twips(120, 0, 855, 375));
    k_decre =
        button(QStringLiteral("k_decre"), QStringLiteral("前へ(&B)"), twips(1440, 0, 855, 375));
    k_incre =
        button(QStringLiteral("k_incre"), QStringLiteral("次へ(&N)"), twips(2400, 0, 855, 375));
    Label1 =
        label(QStringLiteral("Label1"), QStringLiteral("FILE名："), twips(3360, 120, 615, 255));
    l_file_name = label(QStringLiteral("l_file_name"), QString(), twips(4080, 120, 1695, 255));
    Label2 = label(QStringLiteral("Label2"), QStringLiteral("日時："), twips(5880, 120, 495, 255));
    l_file_date = label(QStringLiteral("l_file_date"), QString(), twips(6480, 120, 2055, 255));
    k_list = button(QStringLiteral("k_list"), QStringLiteral("HTML(&L)"), twips(8880, 0, 855, 375));

    // Every picture is stretched to the box, whatever its proportions.
    Image1 = new QLabel(client);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(twips(120, 480, 9600, 7200));
    Image1->setScaledContents(true);
    // The ":/" path reads from Qt's resource system, so no picture file has to lie beside the
    // program.
    Image1->setPixmap(QPixmap(QStringLiteral(":/sample.jpg")));

    outSwGroup_ = new QButtonGroup(this);
    const std::array<QString, 2> outSwCaptions{QStringLiteral("HOME PAGE に加える(&J)"),
                                               QStringLiteral("HOME PAGE に加えない(&K)")};
    const std::array<QRect, 2> outSwPlaces{twips(120, 7800, 2295, 180),
                                           twips(120, 8040, 2535, 180)};
    // The index ties everything together: for 1, the button takes the second caption and place,
    // the name "k_out_sw(1)" and the group id 1, which idClicked passes to k_out_sw_Click. The
    // captions and places have two entries each, so k_out_sw must not have more.
    for (std::size_t i = 0; i < k_out_sw.size(); ++i) {
        k_out_sw[i] = new QRadioButton(outSwCaptions[i], client);
        k_out_sw[i]->setObjectName(QStringLiteral("k_out_sw(%1)").arg(i));
        k_out_sw[i]->setGeometry(outSwPlaces[i]);
        outSwGroup_->addButton(k_out_sw[i], static_cast<int>(i));
    }

    l_comment = new QPlainTextEdit(client);
    l_comment->setObjectName(QStringLiteral("l_comment"));
    l_comment->setGeometry(twips(3240, 7800, 5055, 615));
    l_comment->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    l_comment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Tab leaves the comment box instead of typing a tab character, so the keyboard can get from
    // here to k_komoji.
    l_comment->setTabChangesFocus(true);

    k_komoji = button(QStringLiteral("k_komoji"), QStringLiteral("小文字(&S)"),
                      twips(8760, 7800, 975, 375));

    // These stay off until enablePhotoCommands turns them on. They must all have been made by now,
    // as each is called through its pointer.
    for (QPushButton* photoCommand : {k_decre, k_incre, k_list, k_komoji})
        photoCommand->setEnabled(false);

    // The Tab key follows the layout's tab indexes; labels take no focus.
    const std::array<QWidget*, 8> tabOrder{k_open,      k_decre,     k_incre,   k_list,
                                           k_out_sw[0], k_out_sw[1], l_comment, k_komoji};
    // Links each control to the one before it, front to back, so a control added to the array
    // needs no further change here.
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);
}

void Main::buildMenus()
{
    // Each item belongs to its menu, which deletes it; the object name lets findChild reach it.
    const auto item = [this](QMenu* menu, const QString& name, const QString& caption) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(name);
        return action;
    };
    // Kept in the window, below which the layout is measured, also on desktops
    // that would move it to a global menu bar.
    menuBar()->setNativeMenuBar(false);
    // The menu letters F, M and H share the Alt keys with the buttons' O, B, N, L and S and the
    // option buttons' J and K. A new control or menu needs a letter outside these, or Qt finds the
    // key ambiguous. Letters of items count only while their menu is open, so M can serve both 移動
    // and 目次.
    m_file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    m_file->setObjectName(QStringLiteral("m_file"));
    m_open = item(m_file, QStringLiteral("m_open"), QStringLiteral("開く(&P)"));
    m_save = item(m_file, QStringLiteral("m_save"), QStringLiteral("出力(&U)"));
    m_end = item(m_file, QStringLiteral("m_end"), QStringLiteral("終了(&E)"));

    m_move = menuBar()->addMenu(QStringLiteral("移動(&M)"));
    m_move->setObjectName(QStringLiteral("m_move"));
    m_first = item(m_move, QStringLiteral("m_first"), QStringLiteral("最初(&G)"));
    m_last = item(m_move, QStringLiteral("m_last"), QStringLiteral("最後(&Y)"));

    mm_help = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    mm_help->setObjectName(QStringLiteral("mm_help"));
    m_help = item(mm_help, QStringLiteral("m_help"), QStringLiteral("目次(&M)"));
    m_version = item(mm_help, QStringLiteral("m_version"), QStringLiteral("バージョン(&V)"));
}

void Main::wireEvents()
{
    // To be run once per window: a second run would connect everything again, and each click would
    // then call its handler twice.
    connect(k_open, &QPushButton::clicked, this, &Main::k_open_Click);
    connect(k_decre, &QPushButton::clicked, this, &Main::k_decre_Click);
    connect(k_incre, &QPushButton::clicked, this, &Main::k_incre_Click);
    connect(k_list, &QPushButton::clicked, this, &Main::k_list_Click);
    connect(k_komoji, &QPushButton::clicked, this, &Main::k_komoji_Click);
    // Only a click by the user runs the handler; a selection made by the
    // program itself (z_show_data) does not.
    connect(outSwGroup_, &QButtonGroup::idClicked, this, &Main::k_out_sw_Click);

    connect(m_open, &QAction::triggered, this, &Main::m_open_Click);
    connect(m_save, &QAction::triggered, this, &Main::m_save_Click);
    connect(m_end, &QAction::triggered, this, &Main::m_end_Click);
    connect(m_first, &QAction::triggered, this, &Main::m_first_Click);
    connect(m_last, &QAction::triggered, this, &Main::m_last_Click);
    connect(m_help, &QAction::triggered, this, &Main::m_help_Click);
    connect(m_version, &QAction::triggered, this, &Main::m_version_Click);
}

void Main::enablePhotoCommands()
{
    // The same four buttons that buildControls disables. The two lists must stay in step, or a
    // button disabled there would never come alive here.
    k_incre->setEnabled(true);
    k_decre->setEnabled(true);
    k_list->setEnabled(true);
    k_komoji->setEnabled(true);
}

void Main::m_end_Click()
{
    // Goes through closeEvent, the same way as the close button in the title bar, so both ends of
    // the program behave alike.
    close();
}

void Main::closeEvent(QCloseEvent* event)
{
    // No question, nothing saved: what was typed lives only in memory.
    event->accept();
}

void Main::m_help_Click()
{
    // From the program's folder, whatever folder is current.
    const std::filesystem::path help = programFolder_ / helpFileName;
    dialogs_.openDocument(platform::fromPath(help));
}

void Main::m_version_Click()
{
    dialogs_.messageBox(versionText, versionTitle, platform::MessageIcon::Information);
}
