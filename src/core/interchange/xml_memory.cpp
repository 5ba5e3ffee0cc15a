/*
 * Gives libxml2 four allocation functions built on malloc, of which free and realloc wipe a block
 * before letting it go.
 */
#include "core/interchange/xml_memory.h"

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/security/secure_string.h"

namespace tarnwick {
namespace {

void WipingFree(void* block) {
    if (!block) return;
    // The caller passes no length, so the block's usable size is asked for and wiped whole.
    SecureWipe(block, ::malloc_usable_size(block));
    std::free(block);
}

void* WipingMalloc(size_t size) {
    return std::malloc(size);
}

void* WipingRealloc(void* block, size_t size) {
    if (!block) return std::malloc(size);
    const size_t old = ::malloc_usable_size(block);
    if (size <= old) return block;
    // std::realloc could move the block and release the old place unwiped, hence the copy by hand.
    void* grown = std::malloc(size);
    if (!grown) return nullptr;
    std::memcpy(grown, block, old);
    WipingFree(block);
    return grown;
}

char* WipingStrdup(const char* text) {
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

}  // namespace

void UseWipingXmlMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Must precede xmlInitParser, so that what it allocates already comes from these
        // functions.
        xmlMemSetup(WipingFree, WipingMalloc, WipingRealloc, WipingStrdup);
        xmlInitParser();
    });
}

}  // namespace tarnwick
