// users.dat reader: whatever it reads, the catalogue written back reads as the same entries (zero bytes of
// names as spaces), and a second write is byte for byte the first.
#include "core/edit/single_line_value.h"
#include "core/storage/catalogue.h"
#include "fuzz_support.h"

using namespace tarnwick;
using tarnwick::fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Check(UnscrambleLine(ScrambleLine(bytes)) == bytes, "UnscrambleLine undoes ScrambleLine");
    Check(ScrambleLine(bytes).size() == bytes.size(), "scrambling keeps the length");

    TNodeTree first;
    ParseBases(bytes, first);
    for (const TNode* n = first.GetFirst(); n; n = first.GetNext(n)) {
        Check(n->Parent() == nullptr && !n->HasChildren(), "every entry is a top-level node");
        Check(n->Record.Kind == nkBase, "every entry is a base");
    }
    const std::string written = CatalogueText(first);
    TNodeTree second;
    ParseBases(written, second);
    Check(second.TotalCount() == first.TotalCount(), "the written catalogue has every entry");
    for (const TNode *a = first.GetFirst(), *b = second.GetFirst(); a && b;
         a = first.GetNext(a), b = second.GetNext(b)) {
        // A zero byte read from outside is written as a space, as SaveBase keeps names to one line.
        Check(SingleLineValue(a->Record.Name) == b->Record.Name, "display names survive");
        Check(a->Record.Password == b->Record.Password, "file names survive");
    }
    Check(CatalogueText(second) == written, "a second write is the first");
    return 0;
}
