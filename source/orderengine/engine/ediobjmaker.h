#pragma once
// The EDI order-file maker belongs to the order-files layer above the engine. That layer installs its
// maker here, and the engine's init makes its ediobj through it; without one ediobj stays null.

#include <functional>
#include <memory>

class TEDIobj;

using tediobjmaker = std::function<std::shared_ptr<TEDIobj>()>;
// Installs the maker (an empty one removes it).
void setediobjmaker(tediobjmaker maker);
// A new, initialised maker object; null while no maker is installed.
std::shared_ptr<TEDIobj> makeediobj();
