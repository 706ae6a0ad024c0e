// The export command of Main.

#include "catalogue/module1.h"
#include "export/album_export.h"
#include "window/main.h"

void Main::k_list_Click()
{
    if (Module1.photo_count == 0) {
        dialogs_.messageBox(texts::noPhotosText, texts::messageTitle);
        return;
    }
    // The export reads the table, not the widgets, so the shown slot's comment and choice must be
    // stored before it starts.
    z_get_usr_data();
    z_write_log();
}

void Main::m_save_Click()
{
    k_list_Click();
}

void Main::z_write_log()
{
    album::exportAlbum(Module1, disp_dir, programFolder_, dialogs_);
}
