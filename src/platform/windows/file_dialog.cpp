#include "file_dialog.h"

#include "files.h"
#include "windows_files.h"

#include <memory>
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

// The dialog as 開く shows it, not shown yet. `pattern` names the one filter
// entry and lives as long as the dialog.
ComPointer<IFileOpenDialog> preparedDialog(const std::wstring& pattern, const QString& startFolder)
{
    IFileOpenDialog* created = nullptr;
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&created))))
        return nullptr;
    ComPointer<IFileOpenDialog> dialog(created);
    FILEOPENDIALOGOPTIONS options = 0;
    if (FAILED(dialog->GetOptions(&options)))
        return nullptr;
    // Files on a disk only, never a temporary copy of another item; the
    // process's current directory stays where the program put it.
    options |= FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR | FOS_PATHMUSTEXIST | FOS_FILEMUSTEXIST;
    options &= ~static_cast<FILEOPENDIALOGOPTIONS>(FOS_ALLOWMULTISELECT | FOS_PICKFOLDERS);
    const COMDLG_FILTERSPEC types[] = {{pattern.c_str(), pattern.c_str()}};
    if (FAILED(dialog->SetOptions(options)) || FAILED(dialog->SetFileTypes(1, types)) ||
        FAILED(dialog->SetFileTypeIndex(1)))
        return nullptr;
    const QString folder = startFolder.isEmpty() ? currentDirectory() : startFolder;
    IShellItem* item = nullptr;
    if (SUCCEEDED(
            SHCreateItemFromParsingName(windows::wide(folder), nullptr, IID_PPV_ARGS(&item)))) {
        const ComPointer<IShellItem> shown(item);
        dialog->SetFolder(shown.get());
    }
    return dialog;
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

} // namespace

std::optional<OpenFileChoice> showSystemOpenDialog(WId owner, const QString& filter,
                                                   const QString& startFolder)
{
    const ComApartment apartment;
    const std::wstring pattern = dialogNamePattern(filter).toStdWString();
    const ComPointer<IFileOpenDialog> dialog = preparedDialog(pattern, startFolder);
    if (!dialog)
        return std::nullopt;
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
}

std::optional<SystemOpenDialogSetup> systemOpenDialogSetup(const QString& filter,
                                                           const QString& startFolder)
{
    const ComApartment apartment;
    const std::wstring pattern = dialogNamePattern(filter).toStdWString();
    const ComPointer<IFileOpenDialog> dialog = preparedDialog(pattern, startFolder);
    if (!dialog)
        return std::nullopt;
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
}

} // namespace platform
