// Browsing and annotation: showing the current slot, storing what the user
// typed and chose, and the four moves.

#include "catalogue/module1.h"
#include "platform/date_text.h"
#include "platform/message_texts.h"
#include "platform/picture.h"
#include "window/main.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <functional>

namespace {

using texts::errorTitle;
using texts::messageTitle;
using texts::noPhotosText;

const QString noEarlierText = QStringLiteral("これより前の画像ファイルはありません");
const QString noLaterText = QStringLiteral("これより次の画像ファイルはありません");
const QString cannotShowText = QStringLiteral("を表示できません");

std::size_t current()
{
    return static_cast<std::size_t>(Module1.photo_index);
}

} // namespace

void Main::z_show_data()
{
    const QString fileName = Module1.file_name[current()];
    l_file_name->setText(fileName);
    l_file_date->setText(platform::dateTextGeneral(Module1.file_date[current()]));

    const QImage picture = platform::loadPicture(fileName, Image1->size());
    if (picture.isNull()) {
        QPixmap grey(Image1->size());
        grey.fill(Qt::gray);
        Image1->setPixmap(grey);
    } else {
        Image1->setPixmap(QPixmap::fromImage(picture));
    }

    l_comment->setPlainText(Module1.comment[current()]);
    k_out_sw[Module1.out_flag[current()] == 0 ? 0 : 1]->setChecked(true);
    z_set_comment();

    // The show is complete before the message, so the window already holds
    // the slot photo_index names and no other slot can receive its comment.
    if (picture.isNull())
        dialogs_.messageBox(fileName + QLatin1Char(' ') + cannotShowText, errorTitle);
}

void Main::z_set_comment()
{
    QPalette palette = l_comment->palette();
    const QPalette& system = QApplication::palette();
    if (Module1.out_flag[current()] == 0) {
        l_comment->setReadOnly(false);
        palette.setColor(QPalette::Base, system.color(QPalette::Base));
    } else {
        l_comment->setReadOnly(true);
        palette.setColor(QPalette::Base, system.color(QPalette::Button));
    }
    l_comment->setPalette(palette);
}

void Main::z_get_usr_data()
{
    Module1.comment[current()] = l_comment->toPlainText();
    Module1.out_flag[current()] = k_out_sw[0]->isChecked() ? 0 : 1;
}

void Main::k_out_sw_Click(int /*index*/)
{
    z_get_usr_data();
    z_set_comment();
}

// The four moves share one course: with an empty table only the refusal;
// otherwise the shown slot is stored before photo_index changes (or the move
// is refused with a message), and the current slot is shown in every case.
void Main::browse(const std::function<void()>& changeIndex)
{
    if (Module1.photo_count == 0) {
        dialogs_.messageBox(noPhotosText, messageTitle);
        return;
    }
    z_get_usr_data();
    changeIndex();
    z_show_data();
}

void Main::k_decre_Click()
{
    browse([this] {
        if (Module1.photo_index > 0)
            Module1.photo_index = Module1.photo_index - 1;
        else
            dialogs_.messageBox(noEarlierText, messageTitle);
    });
}

void Main::k_incre_Click()
{
    browse([this] {
        if (Module1.photo_index < Module1.photo_count - 1)
            Module1.photo_index = Module1.photo_index + 1;
        else
            dialogs_.messageBox(noLaterText, messageTitle);
    });
}

void Main::m_first_Click()
{
    browse([] { Module1.photo_index = 0; });
}

void Main::m_last_Click()
{
    browse([] { Module1.photo_index = Module1.photo_count - 1; });
}
