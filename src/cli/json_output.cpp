/*
 * Writes a catalogue or a tree as one flat JSON array, node by node in GetNext order; the texts
 * taken from nodes pass through WriteJsonString, so a quote in a caption cannot break the syntax.
 */
#include "cli/json_output.h"

#include <ostream>

#include "cli/json_text.h"

namespace tarnwick::cli {
namespace {

void Field(std::ostream& out, const char* name, std::string_view value) {
    WriteJsonString(out, name);
    out << ':';
    WriteJsonString(out, value);
}

// Any kind but folder, record and root comes out as "none" rather than failing.
const char* KindName(std::int32_t kind) {
    switch (kind) {
        case nkFolder:
            return "folder";
        case nkPassword:
            return "record";
        case nkBase:
            return "root";
        default:
            return "none";
    }
}

}  // namespace

void WriteCatalogueJson(std::ostream& out, const TNodeTree& catalogue) {
    out << '[';
    for (const TNode* n = catalogue.GetFirst(); n; n = catalogue.GetNext(n)) {
        // The comma goes before every object but the first, so none trails and an empty catalogue
        // gives [].
        out << (n == catalogue.GetFirst() ? "{" : ",{");
        Field(out, "name", n->Record.Name);
        out << ',';
        Field(out, "file", n->Record.Password);
        out << '}';
    }
    out << "]\n";
}

void WriteTreeJson(std::ostream& out, const TNodeTree& tree, bool showPasswords) {
    out << '[';
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        const TPassNode& r = n->Record;
        out << (n == tree.GetFirst() ? "{" : ",{");
        Field(out, "name", r.Name);
        out << ',';
        Field(out, "kind", KindName(r.Kind));
        out << ",\"level\":" << n->Level();
        if (r.Kind == nkPassword) {
            out << ',';
            Field(out, "user", r.UserName);
            // Without showPasswords the key is left out altogether, so a reader can tell a
            // withheld password from an empty one.
            if (showPasswords) {
                out << ',';
                Field(out, "password", r.Password);
            }
        }
        out << '}';
    }
    out << "]\n";
}

}  // namespace tarnwick::cli
