// The metadata editor of the export on arbitrary bytes as a photo's head:
// it must never read or write outside them, never touch the picture data
// but for same-length patches past the head, and what it gives must hold no
// position or place that it would find again; or else it refuses the copy.

#include "fuzz_check.h"
#include "photo/photo_location.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> photo(data, size);
    std::optional<photo::LocationFreeHead> head;
    try {
        head = photo::withoutLocation(photo);
    } catch (const std::runtime_error&) {
        return 0; // no copy at all: the export says it failed
    }
    if (!head)
        return 0;
    check(head->replaced <= size, "the head stands for more than the file");
    std::uint64_t patched = head->replaced;
    for (const platform::Patch& patch : head->patches) {
        check(patch.offset >= patched, "a patch in the head, over another or out of order");
        check(patch.offset + patch.bytes.size() <= size, "a patch past the end");
        patched = patch.offset + patch.bytes.size();
    }
    std::vector<std::uint8_t> rest(photo.begin() + static_cast<std::ptrdiff_t>(head->replaced),
                                   photo.end());
    platform::applyPatches(head->patches, head->replaced, rest);
    std::vector<std::uint8_t> copy = head->bytes;
    copy.insert(copy.end(), rest.begin(), rest.end());
    check(!photo::withoutLocation(copy), "the copy still holds a position");
    return 0;
}
