// Another program's window that files are dragged from, as from a file
// manager: a mouse button pressed in it starts a drag of the files named on
// its command line; it prints "taken" or "refused" once the drag ends.

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class DragSource : public QWidget
{
public:
    explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {}

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        auto* data = new QMimeData;
        data->setUrls(urls_);
        // On the heap, as Qt wants it; the window owns it.
        auto* drag = new QDrag(this);
        drag->setMimeData(data); // the drag owns it
        const Qt::DropAction done = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        std::printf("%s\n", done == Qt::IgnoreAction ? "refused" : "taken");
        std::fflush(stdout);
    }

private:
    QList<QUrl> urls_;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QList<QUrl> urls;
    for (const QString& path : QApplication::arguments().mid(1))
        urls.append(QUrl::fromLocalFile(path));
    DragSource source(urls);
    source.setWindowTitle(QStringLiteral("drag source"));
    // Beside the program's window, which the display puts in its top left.
    source.setGeometry(720, 100, 200, 200);
    source.show();
    return QApplication::exec();
}
