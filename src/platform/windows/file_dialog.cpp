#include "file_dialog.h"

#include "files.h"
#include "windows_files.h"

#include <memory>
#include <optional>
#include <shobjidl.h>
#include <string>

namespace platform {

namespace {

struct Release
{
    void operator()(IUnknown* object) const { object->Release(); }
};
template <typename Interface> using ComPointer = std::unique_ptr<Interface, Release>;

// COM on this thread for as long as it lives. Qt has it already on the
// window's thread; the count is kept even so.
class ComApartment
{
public:
    ComApartment()
        : entered_(
              SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE)))
    {}
    ~ComApartment()
    {
        if (entered_)
            CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

private:
    bool entered_;
};

// The one filter entry of the dialog. The dialog is not said to copy it:
// it stays where it is for as long as the dialog lives.
struct DialogFilter
{
    std::wstring pattern;
    COMDLG_FILTERSPEC type{};
};

// The dialog as 開く shows it, not shown yet, and its filter.
struct PreparedDialog
{
    std::unique_ptr<DialogFilter> filter; // first: released after the dialog
    ComPointer<IFileOpenDialog> dialog;
};

// With a COM apartment entered on this thread; nothing when the dialog
// cannot be made.
std::optional<PreparedDialog> preparedDialog(const QString& filter, const QString& startFolder)
{
    PreparedDialog prepared{std::make_unique<DialogFilter>(), nullptr};
    DialogFilter& entry = *prepared.filter;
    entry.pattern = dialogNamePattern(filter).toStdWString();
    entry.type = {entry.pattern.c_str(), entry.pattern.c_str()};
    IFileOpenDialog* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&created))))
        return std::nullopt;
    prepared.dialog.reset(created);
    IFileOpenDialog* const dialog = prepared.dialog.get();
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)))
        return std::nullopt;
    // Files on a disk only, never a temporary copy of another item; the
    // process's current directory stays where the program put it.
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST;
    options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_ALLOWMULTISELECT | FOS_PICKFOLDERS);
    if (FAILED(dialog->SetOptions(options)) || FAILED(dialog->SetFileTypes(1, &entry.type)) ||
        FAILED(dialog->SetFileTypeIndex(1)))
        return std::nullopt;
    const QString folder = startFolder.isEmpty() ? currentDirectory() : startFolder;
    IShellItem* item = nullptr;
    if (SUCCEEDED(
            SHCreateItemFromParsingName(windows::wide(folder), nullptr, IID_PPV_ARGS(&item)))) {
        const ComPointer<IShellItem> shown(item);
        dialog->SetFolder(shown.get());
    }
    return prepared;
}

// The path of a file system item, or nothing.
std::optional<QString> pathOf(IShellItem* item)
{
    PWSTR path = nullptr;
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)))
        return std::nullopt;
    const QString text = QString::fromWCharArray(path);
    CoTaskMemFree(path);
    return text;
}

// What `use` makes of the prepared dialog, with COM entered on this thread
// for as long as it runs; nothing when the dialog cannot be made.
template <typename Result, typename Use>
std::optional<Result> withPreparedDialog(const QString& filter, const QString& startFolder, Use use)
{
    const ComApartment apartment;
    const std::optional<PreparedDialog> prepared = preparedDialog(filter, startFolder);
    if (!prepared)
        return std::nullopt;
    return use(prepared->dialog.get());
}

} // namespace

std::optional<OpenFileChoice> showSystemOpenDialog(WId owner, const QString& filter,
                                                   const QString& startFolder)
{
    return withPreparedDialog<OpenFileChoice>(
        filter, startFolder, [owner](IFileOpenDialog* dialog) {
            // Modal to the window; cancelled, or failed, it chose nothing.
            if (FAILED(dialog->Show(reinterpret_cast<HWND>(owner))))
                return OpenFileChoice{};
            IShellItem* result = nullptr;
            if (FAILED(dialog->GetResult(&result)))
                return OpenFileChoice{};
            const ComPointer<IShellItem> chosen(result);
            const std::optional<QString> path = pathOf(chosen.get());
            if (!path)
                return OpenFileChoice{};
            return OpenFileChoice{*path, path->mid(path->lastIndexOf(separator) + 1)};
        });
}

std::optional<SystemOpenDialogSetup> systemOpenDialogSetup(const QString& filter,
                                                           const QString& startFolder)
{
    return withPreparedDialog<SystemOpenDialogSetup>(
        filter, startFolder, [](IFileOpenDialog* dialog) -> std::optional<SystemOpenDialogSetup> {
            SystemOpenDialogSetup setup;
            FILEOPENDIALOGOPTIONS options = 0;
            UINT index = 0;
            IShellItem* folder = nullptr;
            if (FAILED(dialog->GetOptions(&options)) || FAILED(dialog->GetFileTypeIndex(&index)))
                return std::nullopt;
            setup.options = options;
            setup.fileTypeIndex = index;
            if (SUCCEEDED(dialog->GetFolder(&folder))) {
                const ComPointer<IShellItem> shown(folder);
                setup.folder = pathOf(shown.get()).value_or(QString());
            }
            return setup;
        });
}

} // namespace platform
