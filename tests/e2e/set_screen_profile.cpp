// Names a colour profile for the X display's first screen, as colour-managed
// desktops do: the root window's _ICC_PROFILE property, the file's bytes.
// Usage: set_screen_profile PROFILE | --remove

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <xcb/xcb.h>

// Sets or deletes one property on the X root window from its single argument, and reports how that
// went by exit code. A wrong argument count gives 2. A missing display, atom or file, or a request
// the server rejects, gives 1. The atom has to be known before the property request can be built,
// and the request's answer is awaited before the connection closes.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "Usage: set_screen_profile PROFILE | --remove\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    // Takes the first screen in the setup data, even when DISPLAY names another one.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const std::string name = "_ICC_PROFILE";
    // The 0 asks the server to create the atom if it does not exist yet. XCB allocates replies
    // with malloc, hence std::free.
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
        xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
            nullptr),
        &std::free);
    if (!atom)
        return 1;
    xcb_void_cookie_t cookie{};
    if (std::strcmp(argv[1], "--remove") == 0) {
        cookie = xcb_delete_property_checked(connection, root, atom->atom);
    } else {
        std::ifstream file(argv[1], std::ios::binary);
        // A file that cannot be opened and an empty file both end up as an empty vector.
        const std::vector<char> profile{std::istreambuf_iterator<char>(file), {}};
        if (profile.empty()) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        cookie = xcb_change_property_checked(connection, XCB_PROP_MODE_REPLACE, root, atom->atom,
                                             XCB_ATOM_CARDINAL, 8,
                                             static_cast<uint32_t>(profile.size()), profile.data());
    }
    // Checked: the request is made before the connection closes.
    const std::unique_ptr<xcb_generic_error_t, decltype(&std::free)> error(
        xcb_request_check(connection, cookie), &std::free);
    xcb_disconnect(connection);
    return error ? 1 : 0;
}
