/*
 * Creates the empty RxPO document and hands back its root.
 */
#include "orderfiles/xml/rxpo_preferred.h"

TXMLRxPO NewRxPO()
{
    auto root = newxmldocument(QStringLiteral("RxPO"));
    txmlelement *element = root.get();
    return TXMLRxPO(std::move(root), element);
}
