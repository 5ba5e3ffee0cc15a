// Writes a catalogue (users.dat) into DIR listing NAME as FILE, as the window does when a base is created;
// the tests of the installed programs need one and tarnwick-cli creates none.
#include <cstdio>
#include <exception>

#include "core/storage/catalogue.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_catalogue DIR NAME FILE\n");
        return 2;
    }
    try {
        tarnwick::TNodeTree catalogue;
        tarnwick::TNode* entry = catalogue.AddChild(nullptr);
        entry->Record.Kind = tarnwick::nkBase;
        entry->Record.Name = argv[2];
        entry->Record.Password = argv[3];
        tarnwick::SaveBase(argv[1], catalogue);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_catalogue: %s\n", error.what());
        return 1;
    }
    return 0;
}
