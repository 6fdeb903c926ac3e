#pragma once
// The bulk sales-order message as a typed element tree: a message envelope (Msg) carrying one
// SalesOrder document. Elements carry no namespace while the tree is built; the prefix pass rewrites
// the written file so that the envelope's tags read msg:, the sales order's dta:, and the start tags of
// Msg and SalesOrder carry the namespace and schema-location attributes.

#include "orderfiles/xml/xmlelementtree.h"

#include <QString>

#include <functional>

class TXMLSenderType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Name() const { return childtext(QStringLiteral("Name")); }
    QString Subname() const { return childtext(QStringLiteral("Subname")); }
    void SetName(const QString &v) { setchildtext(QStringLiteral("Name"), v); }
    void SetSubname(const QString &v) { setchildtext(QStringLiteral("Subname"), v); }
};

class TXMLHdrType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    TXMLSenderType Sender() const { return child<TXMLSenderType>(QStringLiteral("Sender")); }
};

class TXMLOrderHeaderType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString OrdNum() const { return childtext(QStringLiteral("OrdNum")); }
    int OrdType() const { return int(toint64(childtext(QStringLiteral("OrdType")))); }
    QString CustCodeOrd() const { return childtext(QStringLiteral("CustCodeOrd")); }
    QString CustCodeInv() const { return childtext(QStringLiteral("CustCodeInv")); }
    QString CustCodeDeliv() const { return childtext(QStringLiteral("CustCodeDeliv")); }
    QString OrdDate() const { return childtext(QStringLiteral("OrdDate")); }
    QString OurRef() const { return childtext(QStringLiteral("OurRef")); }
    QString YourRef() const { return childtext(QStringLiteral("YourRef")); }
    QString ShipMark() const { return childtext(QStringLiteral("ShipMark")); }
    QString ContrNum() const { return childtext(QStringLiteral("ContrNum")); }
    QString CustPONum() const { return childtext(QStringLiteral("CustPONum")); }
    void SetOrdNum(const QString &v) { setchildtext(QStringLiteral("OrdNum"), v); }
    void SetOrdType(int v) { setchildtext(QStringLiteral("OrdType"), fromint64(v)); }
    void SetCustCodeOrd(const QString &v) { setchildtext(QStringLiteral("CustCodeOrd"), v); }
    void SetCustCodeInv(const QString &v) { setchildtext(QStringLiteral("CustCodeInv"), v); }
    void SetCustCodeDeliv(const QString &v) { setchildtext(QStringLiteral("CustCodeDeliv"), v); }
    void SetOrdDate(const QString &v) { setchildtext(QStringLiteral("OrdDate"), v); }
    void SetOurRef(const QString &v) { setchildtext(QStringLiteral("OurRef"), v); }
    void SetYourRef(const QString &v) { setchildtext(QStringLiteral("YourRef"), v); }
    void SetShipMark(const QString &v) { setchildtext(QStringLiteral("ShipMark"), v); }
    void SetContrNum(const QString &v) { setchildtext(QStringLiteral("ContrNum"), v); }
    void SetCustPONum(const QString &v) { setchildtext(QStringLiteral("CustPONum"), v); }
};

class TXMLOrderLineType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    int LineNum() const { return int(toint64(childtext(QStringLiteral("LineNum")))); }
    int LineType() const { return int(toint64(childtext(QStringLiteral("LineType")))); }
    QString WhID() const { return childtext(QStringLiteral("WhID")); }
    QString StockCode() const { return childtext(QStringLiteral("StockCode")); }
    int QtyOrdered() const { return int(toint64(childtext(QStringLiteral("QtyOrdered")))); }
    void SetLineNum(int v) { setchildtext(QStringLiteral("LineNum"), fromint64(v)); }
    void SetLineType(int v) { setchildtext(QStringLiteral("LineType"), fromint64(v)); }
    void SetWhID(const QString &v) { setchildtext(QStringLiteral("WhID"), v); }
    void SetStockCode(const QString &v) { setchildtext(QStringLiteral("StockCode"), v); }
    void SetQtyOrdered(int v) { setchildtext(QStringLiteral("QtyOrdered"), fromint64(v)); }
};

// The OrderLines element: a collection of OrderLine items.
class TXMLOrderLinesType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    int count() const { return lines().count(); }
    txmlnode node(int index) const { return lines().node(index); }
    void clear() { lines().clear(); }
    void deleteat(int index) { lines().deleteat(index); }
    int remove(const txmlnode &item) { return lines().remove(item); }
    TXMLOrderLineType Items(int index) const { return lines().Items(index); }
    TXMLOrderLineType operator[](int index) const { return Items(index); }
    TXMLOrderLineType Add() { return lines().Add(); }
    TXMLOrderLineType Insert(int index) { return lines().Insert(index); }

private:
    txmlelementlist<TXMLOrderLineType> lines() const { return {*this, QStringLiteral("OrderLine")}; }
};

class TXMLSalesOrderType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    TXMLOrderHeaderType OrderHeader() const
    {
        return child<TXMLOrderHeaderType>(QStringLiteral("OrderHeader"));
    }
    TXMLOrderLinesType OrderLines() const { return child<TXMLOrderLinesType>(QStringLiteral("OrderLines")); }
};

class TXMLDtaType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    TXMLSalesOrderType SalesOrder() const { return child<TXMLSalesOrderType>(QStringLiteral("SalesOrder")); }
};

// Req: the attributes msg-type and action, then Dta.
class TXMLReqType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Msg_type() const { return attribute(QStringLiteral("msg-type")); }
    QString Action() const { return attribute(QStringLiteral("action")); }
    TXMLDtaType Dta() const { return child<TXMLDtaType>(QStringLiteral("Dta")); }
    void SetMsg_type(const QString &v) { setattribute(QStringLiteral("msg-type"), v); }
    void SetAction(const QString &v) { setattribute(QStringLiteral("action"), v); }
};

class TXMLBodyType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    TXMLReqType Req() const { return child<TXMLReqType>(QStringLiteral("Req")); }
};

class TXMLMsgType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    TXMLHdrType Hdr() const { return child<TXMLHdrType>(QStringLiteral("Hdr")); }
    TXMLBodyType Body() const { return child<TXMLBodyType>(QStringLiteral("Body")); }
};

using IXMLMsgType = TXMLMsgType;
using IXMLHdrType = TXMLHdrType;
using IXMLSenderType = TXMLSenderType;
using IXMLBodyType = TXMLBodyType;
using IXMLReqType = TXMLReqType;
using IXMLDtaType = TXMLDtaType;
using IXMLSalesOrderType = TXMLSalesOrderType;
using IXMLOrderHeaderType = TXMLOrderHeaderType;
using IXMLOrderLinesType = TXMLOrderLinesType;
using IXMLOrderLineType = TXMLOrderLineType;

// A new document (XML version 1.0) whose document element is Msg.
TXMLMsgType NewMsg();

// The namespaces and schema locations the prefix pass writes into the start tags of Msg and
// SalesOrder. The hosts belong to the deployment; the defaults name the partner's own.
struct trheinnamespaces {
    QString messageuri = QStringLiteral("http://www.epicor.com/Message/2.0");
    QString messageschema = QStringLiteral("http://schemas.rhein.local/schemas/epicor/ScalaMessage.xsd");
    QString salesorderuri = QStringLiteral("http://www.scala.net/SalesOrder/1.1");
    QString salesorderschema = QStringLiteral("http://schemas.rhein.local/schemas/Scala/1.1/SalesOrder.xsd");
};
const trheinnamespaces &rheinnamespaces();
void setrheinnamespaces(const trheinnamespaces &namespaces);

// The prefix pass, line by line, from the source file to the target file (they may be the same).
// With uselistwriter the lines go through the list saver (CR LF line ends, replacing the file whole);
// otherwise each line is written with a single LF and flushed. False when the source cannot be read
// (the target is then left as it was) or the target could not be written.
bool prefixrheinxml(const QString &source, const QString &target, bool uselistwriter);
// One line of the pass.
QString prefixrheinline(const QString &line);
