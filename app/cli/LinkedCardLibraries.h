// The card libraries a program links, for the programs' own main files: the build defines
// QDX_LINKS_VIRTUAL_PRINTER on each program it links to the virtual card printer.
#ifndef LINKED_CARD_LIBRARIES_H
#define LINKED_CARD_LIBRARIES_H

#include "cli/WayOut.h"

inline CardLibraries LinkedCardLibraries() {
#ifdef QDX_LINKS_VIRTUAL_PRINTER
    return CardLibraries::VirtualPrinter;
#else
    return CardLibraries::Makers;
#endif
}

#endif
