// KeePass XML reader: any bytes are records or a refusal; records that came in go out as XML and in
// again unchanged.
#include "core/interchange/keepass_xml.h"
#include "fuzz_support.h"

using namespace tarnwick;
using tarnwick::fuzz::Check;

namespace {

std::vector<std::string> NodeTexts(const TNodeTree& tree) {
    std::vector<std::string> texts;
    for (const TNode* n = tree.GetFirst(); n; n = tree.GetNext(n)) {
        std::string text = std::to_string(n->Level()) + '\x01' + n->Record.Name;
        if (n->Record.Kind == nkPassword) {
            text += '\x01' + n->Record.UserName + '\x01' + n->Record.Password;
            for (const std::string& line : *n->Record.Description) text += '\x02' + line;
            for (const THistoryPass& h : n->Record.History) text += '\x03' + h.UserName + '\x01' + h.Password;
        }
        texts.push_back(text);
    }
    return texts;
}

void Import(TImportBatch& batch, TNodeTree& tree) {
    TNode* root = tree.AddChild(nullptr);
    root->Record.Kind = nkBase;
    AddImported(tree, root, batch, [] { return 0.0; });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    TImportBatch batch;
    try {
        batch = ReadKeePassXml(text);
    } catch (const EImportError&) {
        return 0;
    }
    TNodeTree tree;
    Import(batch, tree);
    std::string out;
    const std::size_t replaced = WriteKeePassXml(tree, tree.GetFirst(), "fuzz", out);
    TImportBatch again = ReadKeePassXml(out);
    TNodeTree second;
    Import(again, second);
    // Text that is not UTF-8 comes back replaced; everything else as it was.
    if (replaced == 0) Check(NodeTexts(second) == NodeTexts(tree), "exported records import unchanged");
    return 0;
}
