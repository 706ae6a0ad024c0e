#include "qt_dialogs.h"

#include "platform/desktop.h"
#include "platform/file_dialog.h"
#include "platform/files.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>

namespace {

class QtProgress : public platform::Progress
{
public:
    QtProgress(QWidget* parent, const QString& label, int total)
        : dialog_(label, QStringLiteral("キャンセル"), 0, total, parent)
    {
        dialog_.setWindowTitle(platform::programName);
        dialog_.setWindowModality(Qt::WindowModal);
        dialog_.setMinimumDuration(showAfter.count());
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        dialog_.setValue(0);
        started_.start();
    }

    // setValue on a modal progress dialog also processes pending events, so
    // the window keeps repainting while the work goes on.
    void setValue(int done) override { dialog_.setValue(done); }

    bool pause(std::chrono::milliseconds time) override
    {
        if (dialog_.wasCanceled())
            return false;
        if (!dialog_.isVisible() && started_.elapsed() >= showAfter.count())
            dialog_.show();
        // Until the dialog shows, and with it its modality, the window takes
        // no input: a click would start another command in the middle of
        // this one.
        const QEventLoop::ProcessEventsFlags flags =
            dialog_.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents;
        QEventLoop waiting;
        QTimer::singleShot(time, &waiting, &QEventLoop::quit);
        QObject::connect(&dialog_, &QProgressDialog::canceled, &waiting, &QEventLoop::quit);
        waiting.exec(flags);
        return !dialog_.wasCanceled();
    }

    bool cancelled() const override { return dialog_.wasCanceled(); }

private:
    static constexpr std::chrono::milliseconds showAfter{500};
    QProgressDialog dialog_;
    QElapsedTimer started_;
};

// A question comes on its own, as a picture arrives, while the user may be
// typing or pressing the window's keys: for a moment no key or click answers
// it, so that a key meant for the window (Alt+N for 次へ) does not.
constexpr int answerAfterMs = 600;

// The close box and Alt+F4 give a question no answer, as on a Yes/No box of
// Windows: a window closed is no "No". Only a button's answer closes it.
class CloseRefusal : public QObject
{
public:
    explicit CloseRefusal(QMessageBox& box) : QObject(&box), box_(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close && box_.clickedButton() == nullptr) {
            event->ignore();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QMessageBox& box_;
};

// Lines come joined by CR LF; a label breaks at LF alone.
QString displayed(const QString& text)
{
    QString lines = text;
    return lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

} // namespace

void QtDialogs::messageBox(const QString& text, const QString& title, platform::MessageIcon icon)
{
    QMessageBox box(
        icon == platform::MessageIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
        title.isEmpty() ? platform::programName : title, displayed(text), QMessageBox::Ok, parent_);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtDialogs::question(const QString& text, const QString& title)
{
    QMessageBox box(QMessageBox::NoIcon, title.isEmpty() ? platform::programName : title,
                    displayed(text), QMessageBox::Yes | QMessageBox::No, parent_);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    const auto setAnswerable = [&box](bool answerable) {
        for (QAbstractButton* button : box.buttons())
            button->setEnabled(answerable);
    };
    setAnswerable(false);
    QTimer::singleShot(answerAfterMs, &box, [&box, setAnswerable] {
        setAnswerable(true);
        // Yes takes the focus that a disabled button could not, so that
        // Space answers as Return does.
        if (QPushButton* yes = box.defaultButton())
            yes->setFocus();
    });
    box.setWindowFlag(Qt::WindowCloseButtonHint, false);
    box.installEventFilter(new CloseRefusal(box));
    return box.exec() == QMessageBox::Yes;
}

QString QtDialogs::inputBox(const QString& prompt, const QString& title)
{
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(title);
    dialog.setLabelText(prompt);
    dialog.setInputMode(QInputDialog::TextInput);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.textValue();
}

platform::OpenFileChoice QtDialogs::openFileDialog(const QString& filter,
                                                   const QString& startFolder)
{
    // The system's own dialog, where Qt's cannot be set up as needed.
    if (auto chosen = platform::showSystemOpenDialog(parent_ ? parent_->window()->winId() : 0,
                                                     filter, startFolder))
        return *chosen;
    // Show "*.jpg" as the filter, but list ".JPG" and every other spelling
    // too.
    const QString pattern = platform::dialogNamePattern(filter);
    // The pattern works behind the scenes: the dialog names the filter
    // "*.jpg" alone.
    const QString path = QFileDialog::getOpenFileName(
        parent_, QString(), startFolder, QStringLiteral("%1 (%2)").arg(filter, pattern), nullptr,
        QFileDialog::HideNameFilterDetails);
    if (path.isEmpty())
        return {};
    // Qt writes "/" between folders on every system; the user sees the system's own.
    return {QDir::toNativeSeparators(path), QFileInfo(path).fileName()};
}

bool QtDialogs::openDocument(const QString& absolutePath)
{
    return platform::openWithDesktop(absolutePath);
}

std::unique_ptr<platform::Progress> QtDialogs::startProgress(const QString& label, int total)
{
    return std::make_unique<QtProgress>(parent_, label, total);
}

bool installQtTranslation()
{
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QLocale(QLocale::Japanese, QLocale::Japan), QStringLiteral("qtbase"),
                          QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    // The application owns it from here and keeps it for the whole run.
    translator->setParent(QCoreApplication::instance());
    return QCoreApplication::installTranslator(translator.release());
}

bool putOffWhileABoxIsOpen(QObject* context, const std::function<void()>& again)
{
    // How soon it looks again.
    constexpr int lookAgainMs = 250;
    if (QApplication::activeModalWidget() == nullptr)
        return false;
    QTimer::singleShot(lookAgainMs, context, again);
    return true;
}
