#include "client_area.h"

#include "access_keys.h"
#include "enter_key.h"

#include <QButtonGroup>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <array>

namespace {

// Positions and sizes are laid out in twips: 15 twips make one pixel at
// 96 dpi. Qt's own scaling takes care of other screens.
QRect twips(int left, int top, int width, int height)
{
    // Whole division: 855 by 375 twips become 57 by 25 pixels. A value that is not a multiple of
    // 15 loses its remainder.
    return {left / 15, top / 15, width / 15, height / 15};
}

// 653 by 568 pixels.
const QSize clientSize = twips(0, 0, 9795, 8520).size();

const QString pictureDescription = QStringLiteral("写真");
const QString commentName = QStringLiteral("コメント");

} // namespace

QString commentText(const QPlainTextEdit& box)
{
    // Each line break of the box ends one of its document's blocks.
    return box.document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void ClientArea::setPhotoCommandsEnabled(bool on)
{
    // In the order in which they come alive when a folder opens.
    for (QPushButton* photoCommand : {nextButton, previousButton, exportButton, lowerCaseButton})
        photoCommand->setEnabled(on);
}

ClientArea buildClientArea(QMainWindow& window)
{
    auto* client = new QWidget(&window);
    client->setFixedSize(clientSize);
    window.setCentralWidget(client);
    auto* accessKeys = new ImmediateAccessKeys(&window);
    auto* enterKey = new EnterClicksFocusedButton(&window);

    const auto button = [client, accessKeys, enterKey](const char* name, const QString& caption,
                                                       QRect place) {
        auto* b = new QPushButton(caption, client);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(place);
        b->setAutoDefault(false);
        accessKeys->watch(b);
        enterKey->watch(b);
        return b;
    };
    const auto label = [client](const char* name, const QString& caption, QRect place) {
        auto* l = new QLabel(caption, client);
        l->setObjectName(QLatin1String(name));
        l->setGeometry(place);
        l->setTextFormat(Qt::PlainText);
        l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        return l;
    };

    ClientArea area;
    area.openButton = button("openButton", QStringLiteral("開く(&O)"), twips(120, 0, 855, 375));
    area.previousButton =
        button("previousButton", QStringLiteral("前へ(&B)"), twips(1440, 0, 855, 375));
    area.nextButton = button("nextButton", QStringLiteral("次へ(&N)"), twips(2400, 0, 855, 375));
    label("fileNameCaption", QStringLiteral("FILE名："), twips(3360, 120, 615, 255));
    area.fileNameLabel = label("fileNameLabel", QString(), twips(4080, 120, 1695, 255));
    label("dateCaption", QStringLiteral("日時："), twips(5880, 120, 495, 255));
    area.dateLabel = label("dateLabel", QString(), twips(6480, 120, 2055, 255));
    area.exportButton =
        button("exportButton", QStringLiteral("HTML(&L)"), twips(8880, 0, 855, 375));

    // Every picture is stretched to the box, whatever its proportions.
    area.pictureLabel = new QLabel(client);
    area.pictureLabel->setObjectName(QStringLiteral("pictureLabel"));
    area.pictureLabel->setGeometry(twips(120, 480, 9600, 7200));
    area.pictureLabel->setScaledContents(true);
    // The grey box, shown while a photo has no picture.
    QPalette grey = area.pictureLabel->palette();
    grey.setColor(QPalette::Window, Qt::gray);
    area.pictureLabel->setPalette(grey);
    // A screen reader names it by the shown photo's file name.
    area.pictureLabel->setAccessibleDescription(pictureDescription);

    area.includeButton = new QRadioButton(QStringLiteral("HOME PAGE に加える(&J)"), client);
    area.includeButton->setObjectName(QStringLiteral("includeButton"));
    area.includeButton->setGeometry(twips(120, 7800, 2295, 180));
    area.leaveOutButton = new QRadioButton(QStringLiteral("HOME PAGE に加えない(&K)"), client);
    area.leaveOutButton->setObjectName(QStringLiteral("leaveOutButton"));
    area.leaveOutButton->setGeometry(twips(120, 8040, 2535, 180));
    accessKeys->watch(area.includeButton);
    accessKeys->watch(area.leaveOutButton);
    area.choiceGroup = new QButtonGroup(&window);
    area.choiceGroup->addButton(area.includeButton);
    area.choiceGroup->addButton(area.leaveOutButton);
    // The group is one stop of the Tab key, at its selected member (the first
    // while none is), as on Windows; Qt's stays where the focus last was,
    // also after the window selected the other member for another photo.
    const auto tabStopAt = [group = area.choiceGroup](QAbstractButton* stop) {
        for (QAbstractButton* member : group->buttons())
            member->setFocusPolicy(member == stop ? Qt::StrongFocus : Qt::ClickFocus);
    };
    tabStopAt(area.includeButton);
    QObject::connect(area.choiceGroup, &QButtonGroup::buttonToggled, client,
                     [tabStopAt](QAbstractButton* member, bool checked) {
                         if (checked)
                             tabStopAt(member);
                     });

    area.commentEdit = new QPlainTextEdit(client);
    area.commentEdit->setObjectName(QStringLiteral("commentEdit"));
    area.commentEdit->setGeometry(twips(3240, 7800, 5055, 615));
    area.commentEdit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    area.commentEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area.commentEdit->setTabChangesFocus(true);
    area.commentEdit->setAccessibleName(commentName);
    (new AltKeysNotTyped(&window))->watch(area.commentEdit);

    area.lowerCaseButton =
        button("lowerCaseButton", QStringLiteral("小文字(&S)"), twips(8760, 7800, 975, 375));

    area.setPhotoCommandsEnabled(false);

    const std::array<QWidget*, 8> tabOrder{
        area.openButton,    area.previousButton, area.nextButton,  area.exportButton,
        area.includeButton, area.leaveOutButton, area.commentEdit, area.lowerCaseButton};
    for (std::size_t i = 1; i < tabOrder.size(); ++i)
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    return area;
}
