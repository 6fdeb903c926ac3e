/*
 * Holds one shared maker in a function-local static, and calls it on request or returns null.
 */
#include "orderengine/engine/ediobjmaker.h"

namespace
{

tediobjmaker &ediobjmakerhook()
{
    static tediobjmaker maker;
    return maker;
}

} // namespace

void setediobjmaker(tediobjmaker maker)
{
    ediobjmakerhook() = std::move(maker);
}

std::shared_ptr<TEDIobj> makeediobj()
{
    return ediobjmakerhook() ? ediobjmakerhook()() : nullptr;
}
