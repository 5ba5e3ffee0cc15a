/*
 * Splits a folder path into names, rebuilds one by climbing the parents, and judges whether a
 * record's modification date is worth writing.
 */
#include "core/interchange/record_paths.h"

#include <algorithm>

#include "core/model/date_time.h"

namespace tarnwick {

std::vector<std::string> SplitFolderPath(std::string_view path) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        // A piece of no length is skipped: in "A//B" the second search starts and ends at 2, so
        // just A and B are kept.
        if (end > start) names.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return names;
}

std::string FolderPathOf(const TNode* node, const TNode* root) {
    std::vector<const std::string*> names;
    for (const TNode* p = node->Parent(); p && p != root; p = p->Parent())
        if (p->Record.Kind == nkFolder) names.push_back(&p->Record.Name);
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : "/") + **it;
    return path;
}

bool HasModifyStamp(const TPassNode& record) {
    // An unset date of 0 decodes to 1899 and fails the test.
    return DecodeDate(record.ModifyDate).Year > 1900;
}

}  // namespace tarnwick
