/*
 * Lets callers build and read an order through typed calls instead of tag names. Control runs down
 * from a TXMLRxPO handle: login and broker hang off the root, Job() gives the list of jobs, and
 * each job leads on to its prescriptions, lenses, frame and services. The classes hold no data
 * members of their own; their accessors pass fixed names to txmlnode, so a value set through one
 * handle is seen through another on the same element. Because missing elements are appended when
 * first reached, the order of calls shapes the order of elements in the document.
 */
#pragma once
// The RxPO purchase order as a typed element tree: one class per element type, one reader per
// attribute and child and one writer per attribute and value child. Reading a child element that is not
// there yet creates it as its parent's last child; adding to a list appends an item element after the
// parent's last child. Repeated children are lists of items placed directly in the parent.
//
// The classes are handles: copies share the document, which is freed with its last handle. The I names
// are the same classes, for callers that think of them as interfaces.
//
// Broker and Lab carry an attribute and a child element both named Id: the attribute's accessors are
// AttrId and SetAttrId.

#include "orderfiles/xml/xmlelementtree.h"

#include <QString>
#include <QVariant>

// The list aliases name these item classes before they are defined, which a template argument
// allows. Accessors that call child<T>() return T by value and need it complete, so the classes
// run from the leaves up to the root; a new element class belongs above the first class that
// returns it.
class TXMLRxType;
class TXMLRxType_Prism;
class TXMLLensType;
class TXMLRadii;
class TXMLService;
class TXMLJob;

using TXMLJobList = txmlelementlist<TXMLJob>;
using TXMLRxTypeList = txmlelementlist<TXMLRxType>;
using TXMLRxType_PrismList = txmlelementlist<TXMLRxType_Prism>;
using TXMLLensTypeList = txmlelementlist<TXMLLensType>;
using TXMLRadiiList = txmlelementlist<TXMLRadii>;
using TXMLServiceList = txmlelementlist<TXMLService>;
using TXMLJob_CoatList = txmlvaluelist;
using TXMLAnyTypeList = txmlvaluelist;
using TXMLString_List = txmlvaluelist;
using TXMLFrameType_Pattern_NameList = txmlvaluelist;

// An element whose value is its own text, qualified by a Form attribute.
class TXMLFormValue : public txmlnode
{
public:
    using txmlnode::txmlnode;
    // For a PD element with the text 31.5 this gives the qualifier beside the number, not the 31.5
    // itself, which is reached through txmlnode.
    QString Form() const { return attribute(QStringLiteral("Form")); }
    void SetForm(const QString &v) { setattribute(QStringLiteral("Form"), v); }
};

// Id and NId are separate children. Setting one leaves the other as it was, so a caller that needs
// both has to set both.
class TXMLLogin : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Id() const { return childtext(QStringLiteral("Id")); }
    // The tree holds text, so the number is converted on each call. Sixty-four bits leave room for
    // ids above 2147483647, the largest a 32-bit int can hold.
    qint64 NId() const { return toint64(childtext(QStringLiteral("NId"))); }
    QString Name() const { return childtext(QStringLiteral("Name")); }
    QString Password() const { return childtext(QStringLiteral("Password")); }
    void SetId(const QString &v) { setchildtext(QStringLiteral("Id"), v); }
    void SetNId(qint64 v) { setchildtext(QStringLiteral("NId"), fromint64(v)); }
    void SetName(const QString &v) { setchildtext(QStringLiteral("Name"), v); }
    void SetPassword(const QString &v) { setchildtext(QStringLiteral("Password"), v); }
};

// Broker (in RxPO and in Job) and Lab: an Id attribute, then Id and NId children.
class TXMLIdentified : public txmlnode
{
public:
    using txmlnode::txmlnode;
    // The attribute and the child element are independent places: SetAttrId("A1") does not make
    // Id() return "A1", nor the other way round.
    QString AttrId() const { return attribute(QStringLiteral("Id")); }
    QString Id() const { return childtext(QStringLiteral("Id")); }
    qint64 NId() const { return toint64(childtext(QStringLiteral("NId"))); }
    void SetAttrId(const QString &v) { setattribute(QStringLiteral("Id"), v); }
    void SetId(const QString &v) { setchildtext(QStringLiteral("Id"), v); }
    void SetNId(qint64 v) { setchildtext(QStringLiteral("NId"), fromint64(v)); }
};
// The order and each job have their own Broker element behind this one class. A broker set on the
// TXMLRxPO is not carried down to its jobs.
class TXMLBroker : public TXMLIdentified
{
public:
    using TXMLIdentified::TXMLIdentified;
};
// Lab and broker have the same accessors but stay distinct types, so function parameters and
// overloads can tell them apart.
class TXMLLab : public TXMLIdentified
{
public:
    using TXMLIdentified::TXMLIdentified;
};

// An account has no Id attribute, which is why it does not derive from TXMLIdentified; Id() here
// means the child element, as it does there.
class TXMLAccount : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Id() const { return childtext(QStringLiteral("Id")); }
    qint64 NId() const { return toint64(childtext(QStringLiteral("NId"))); }
    void SetId(const QString &v) { setchildtext(QStringLiteral("Id"), v); }
    void SetNId(qint64 v) { setchildtext(QStringLiteral("NId"), fromint64(v)); }
};

class TXMLOrigin : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Version() const { return attribute(QStringLiteral("Version")); }
    void SetVersion(const QString &v) { setattribute(QStringLiteral("Version"), v); }
};

// The class adds just the Format attribute. Setting it does not convert the date: text already in
// the element stays as it was, so the caller has to keep the two in agreement.
class TXMLJob_Date : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Format() const { return attribute(QStringLiteral("Format")); }
    void SetFormat(const QString &v) { setattribute(QStringLiteral("Format"), v); }
};

// Date is a plain text child here, while TXMLJob::Date() returns an element with a Format
// attribute. A shipping date therefore carries no statement of its own format.
class TXMLJob_Ship : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Date() const { return childtext(QStringLiteral("Date")); }
    void SetDate(const QString &v) { setchildtext(QStringLiteral("Date"), v); }
};

class TXMLJob_Patient : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Name() const { return childtext(QStringLiteral("Name")); }
    void SetName(const QString &v) { setchildtext(QStringLiteral("Name"), v); }
};

class TXMLRxType_Cylinder : public txmlnode
{
public:
    using txmlnode::txmlnode;
    // A variant lets the caller pass a number or a text. The attribute itself is text, so the type
    // given to SetAxis is not recorded, and a reader should convert the result to the type it
    // needs instead of testing which type it has.
    QVariant Axis() const { return variantattribute(QStringLiteral("Axis")); }
    void SetAxis(const QVariant &v) { setattribute(QStringLiteral("Axis"), fromvariant(v)); }
};

// This class and the four after it add nothing to TXMLFormValue but a type of their own, so that
// each child accessor returns something a function signature can tell from the rest. An accessor
// needed by all five belongs in the base.
class TXMLRxType_PD : public TXMLFormValue
{
public:
    using TXMLFormValue::TXMLFormValue;
};
class TXMLRxType_OC : public TXMLFormValue
{
public:
    using TXMLFormValue::TXMLFormValue;
};
// Two parents use this class: TXMLRxType::NearPD() and TXMLAdd::NearPD() reach different elements,
// and a value put in one does not show up in the other.
class TXMLNearPDType : public TXMLFormValue
{
public:
    using TXMLFormValue::TXMLFormValue;
};
class TXMLAdd_SegHeight : public TXMLFormValue
{
public:
    using TXMLFormValue::TXMLFormValue;
};
class TXMLLensType_Thick : public TXMLFormValue
{
public:
    using TXMLFormValue::TXMLFormValue;
};

// Power and SecondAdd go in as text, so the caller decides on signs and decimals, "+2.00" or "2"
// for instance. NearPD and SegHeight are elements of their own because each carries a Form
// attribute besides its value.
class TXMLAdd : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Power() const { return childtext(QStringLiteral("Power")); }
    // Being const protects the handle, not the tree: a call made just to look for a value still
    // leaves an empty NearPD behind when there was none. The same goes for the other accessors
    // built on child<T>().
    TXMLNearPDType NearPD() const { return child<TXMLNearPDType>(QStringLiteral("NearPD")); }
    TXMLAdd_SegHeight SegHeight() const { return child<TXMLAdd_SegHeight>(QStringLiteral("SegHeight")); }
    QString SecondAdd() const { return childtext(QStringLiteral("SecondAdd")); }
    void SetPower(const QString &v) { setchildtext(QStringLiteral("Power"), v); }
    void SetSecondAdd(const QString &v) { setchildtext(QStringLiteral("SecondAdd"), v); }
};

// Direction and Axis are set independently. Setting one does not clear the other, and nothing here
// checks that they agree.
class TXMLRxType_Prism : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Direction() const { return attribute(QStringLiteral("Direction")); }
    QVariant Axis() const { return variantattribute(QStringLiteral("Axis")); }
    void SetDirection(const QString &v) { setattribute(QStringLiteral("Direction"), v); }
    void SetAxis(const QVariant &v) { setattribute(QStringLiteral("Axis"), fromvariant(v)); }
};

// Sphere is plain text under Rx, but Cylinder is an element because it also holds an axis. Eye is
// free text: no value is refused, and two Rx items may carry the same eye, so keeping them
// distinct is up to the caller.
class TXMLRxType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Eye() const { return attribute(QStringLiteral("Eye")); }
    QString Sphere() const { return childtext(QStringLiteral("Sphere")); }
    TXMLRxType_Cylinder Cylinder() const { return child<TXMLRxType_Cylinder>(QStringLiteral("Cylinder")); }
    TXMLRxType_PD PD() const { return child<TXMLRxType_PD>(QStringLiteral("PD")); }
    TXMLRxType_OC OC() const { return child<TXMLRxType_OC>(QStringLiteral("OC")); }
    TXMLNearPDType NearPD() const { return child<TXMLNearPDType>(QStringLiteral("NearPD")); }
    // Chains such as Add().NearPD().SetForm(v) work on temporary handles. Each step refers to the
    // shared tree, so nothing has to be stored back into the Rx.
    TXMLAdd Add() const { return child<TXMLAdd>(QStringLiteral("Add")); }
    // Prisms may repeat, so there is no setter: a caller adds an item and fills in the attributes
    // through the handle it gets back.
    TXMLRxType_PrismList Prism() const { return TXMLRxType_PrismList(*this, QStringLiteral("Prism")); }
    void SetEye(const QString &v) { setattribute(QStringLiteral("Eye"), v); }
    void SetSphere(const QString &v) { setchildtext(QStringLiteral("Sphere"), v); }
};

// There are no accessors of its own here; whatever is read from or written to a base curve goes
// through txmlnode.
class TXMLLensType_BaseCurve : public txmlnode
{
public:
    using txmlnode::txmlnode;
};

class TXMLLensType_Tint : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Code() const { return childtext(QStringLiteral("Code")); }
    QString Instruction() const { return childtext(QStringLiteral("Instruction")); }
    void SetCode(const QString &v) { setchildtext(QStringLiteral("Code"), v); }
    void SetInstruction(const QString &v) { setchildtext(QStringLiteral("Instruction"), v); }
};

// A Lens is a sibling of the Rx items under Job, not a child of one. In these classes the Eye
// attribute is what the two have in common, so both must be given the same spelling of the eye if
// a reader is to pair them.
class TXMLLensType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Eye() const { return attribute(QStringLiteral("Eye")); }
    QString Status() const { return attribute(QStringLiteral("Status")); }
    // Type is an attribute here, whereas TXMLFrameType and TXMLTemple keep theirs as a text child.
    QVariant Type() const { return variantattribute(QStringLiteral("Type")); }
    QString Mfr() const { return childtext(QStringLiteral("Mfr")); }
    quint16 Size() const { return touint16(childtext(QStringLiteral("Size"))); }
    QString Mat() const { return childtext(QStringLiteral("Mat")); }
    QString Style() const { return childtext(QStringLiteral("Style")); }
    TXMLLensType_BaseCurve BaseCurve() const
    {
        return child<TXMLLensType_BaseCurve>(QStringLiteral("BaseCurve"));
    }
    TXMLLensType_Thick Thick() const { return child<TXMLLensType_Thick>(QStringLiteral("Thick")); }
    QString Color() const { return childtext(QStringLiteral("Color")); }
    // These are the Coat elements inside this lens; TXMLJob::Coat() lists the ones directly under
    // the job. Adding to one list leaves the other untouched.
    TXMLAnyTypeList Coat() const { return TXMLAnyTypeList(*this, QStringLiteral("Coat")); }
    TXMLLensType_Tint Tint() const { return child<TXMLLensType_Tint>(QStringLiteral("Tint")); }
    void SetEye(const QString &v) { setattribute(QStringLiteral("Eye"), v); }
    void SetStatus(const QString &v) { setattribute(QStringLiteral("Status"), v); }
    void SetType(const QVariant &v) { setattribute(QStringLiteral("Type"), fromvariant(v)); }
    void SetMfr(const QString &v) { setchildtext(QStringLiteral("Mfr"), v); }
    // The parameter holds 0 to 65535. A larger int is cut down without an error on its way in:
    // 70000 arrives as 4464.
    void SetSize(quint16 v) { setchildtext(QStringLiteral("Size"), fromint64(v)); }
    void SetMat(const QString &v) { setchildtext(QStringLiteral("Mat"), v); }
    void SetStyle(const QString &v) { setchildtext(QStringLiteral("Style"), v); }
    void SetColor(const QString &v) { setchildtext(QStringLiteral("Color"), v); }
};

// The three attributes are independent, so a box may be partly filled. Numbers may be passed as
// they are, since fromvariant makes the text.
class TXMLFrameType_Box : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QVariant A() const { return variantattribute(QStringLiteral("A")); }
    QVariant B() const { return variantattribute(QStringLiteral("B")); }
    QVariant ED() const { return variantattribute(QStringLiteral("ED")); }
    void SetA(const QVariant &v) { setattribute(QStringLiteral("A"), fromvariant(v)); }
    void SetB(const QVariant &v) { setattribute(QStringLiteral("B"), fromvariant(v)); }
    void SetED(const QVariant &v) { setattribute(QStringLiteral("ED"), fromvariant(v)); }
};

// Everything in this class is text, Points included, so the caller formats the values and keeps
// attributes and children consistent with each other. Radii items occur in both
// TXMLFrameType_Pattern and TXMLTracing, each with its own list.
class TXMLRadii : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Format() const { return attribute(QStringLiteral("Format")); }
    QString Eye() const { return attribute(QStringLiteral("Eye")); }
    QString Points() const { return attribute(QStringLiteral("Points")); }
    QString Circ() const { return attribute(QStringLiteral("Circ")); }
    QString Uneven() const { return attribute(QStringLiteral("Uneven")); }
    QString R() const { return childtext(QStringLiteral("R")); }
    // A child element here, while TXMLFrameType_Box::A() is an attribute of another element.
    QString A() const { return childtext(QStringLiteral("A")); }
    QString Z() const { return childtext(QStringLiteral("Z")); }
    void SetFormat(const QString &v) { setattribute(QStringLiteral("Format"), v); }
    void SetEye(const QString &v) { setattribute(QStringLiteral("Eye"), v); }
    void SetPoints(const QString &v) { setattribute(QStringLiteral("Points"), v); }
    void SetCirc(const QString &v) { setattribute(QStringLiteral("Circ"), v); }
    void SetUneven(const QString &v) { setattribute(QStringLiteral("Uneven"), v); }
    void SetR(const QString &v) { setchildtext(QStringLiteral("R"), v); }
    void SetA(const QString &v) { setchildtext(QStringLiteral("A"), v); }
    void SetZ(const QString &v) { setchildtext(QStringLiteral("Z"), v); }
};

// All five accessors return lists, so each of these children may repeat and none has a setter. A
// list comes back by value but works on the shared tree, so changes made through it reach the
// document.
class TXMLFrameType_Pattern : public txmlnode
{
public:
    using txmlnode::txmlnode;
    // The value lists in this class go by three alias names for one type, txmlvaluelist. The
    // compiler will not notice if one is passed where another was meant.
    TXMLFrameType_Pattern_NameList Name() const { return {*this, QStringLiteral("Name")}; }
    TXMLString_List DBL() const { return {*this, QStringLiteral("DBL")}; }
    TXMLAnyTypeList Circ() const { return {*this, QStringLiteral("Circ")}; }
    TXMLString_List Points() const { return {*this, QStringLiteral("Points")}; }
    TXMLRadiiList Radii() const { return {*this, QStringLiteral("Radii")}; }
};

// Circ and DBL exist in three places: here, in TXMLFrameType_Pattern and as single text children
// of TXMLFrameType. They are separate elements, and nothing copies a value from one to another.
class TXMLTracing : public txmlnode
{
public:
    using txmlnode::txmlnode;
    TXMLString_List Tracer() const { return {*this, QStringLiteral("Tracer")}; }
    TXMLString_List DBL() const { return {*this, QStringLiteral("DBL")}; }
    TXMLString_List Circ() const { return {*this, QStringLiteral("Circ")}; }
    TXMLString_List Sizing() const { return {*this, QStringLiteral("Sizing")}; }
    TXMLString_List ZTilt() const { return {*this, QStringLiteral("ZTilt")}; }
    TXMLString_List ZDiop() const { return {*this, QStringLiteral("ZDiop")}; }
    TXMLRadiiList Radii() const { return {*this, QStringLiteral("Radii")}; }
    // Each item is one text value that this class neither parses nor compares with the Radii
    // items, so a tracing may hold both forms and they may differ.
    TXMLString_List OMAData() const { return {*this, QStringLiteral("OMAData")}; }
};

// Status and Length are attributes, the rest text children. Type, Mfr, Style and Color share their
// names with children of the frame, so Temple().SetColor(v) and SetColor(v) on the frame fill two
// different elements.
class TXMLTemple : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Status() const { return attribute(QStringLiteral("Status")); }
    QString Length() const { return attribute(QStringLiteral("Length")); }
    QString Type() const { return childtext(QStringLiteral("Type")); }
    QString Mfr() const { return childtext(QStringLiteral("Mfr")); }
    QString Style() const { return childtext(QStringLiteral("Style")); }
    QString Color() const { return childtext(QStringLiteral("Color")); }
    void SetStatus(const QString &v) { setattribute(QStringLiteral("Status"), v); }
    void SetLength(const QString &v) { setattribute(QStringLiteral("Length"), v); }
    void SetType(const QString &v) { setchildtext(QStringLiteral("Type"), v); }
    void SetMfr(const QString &v) { setchildtext(QStringLiteral("Mfr"), v); }
    void SetStyle(const QString &v) { setchildtext(QStringLiteral("Style"), v); }
    void SetColor(const QString &v) { setchildtext(QStringLiteral("Color"), v); }
};

// Single values are text children; box, pattern, tracing and temple are groups with elements of
// their own. Reaching a group creates it, so a caller without trace data should not call
// Tracing(), or the order will contain an empty Tracing.
class TXMLFrameType : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Status() const { return attribute(QStringLiteral("Status")); }
    QString Type() const { return childtext(QStringLiteral("Type")); }
    QString Mfr() const { return childtext(QStringLiteral("Mfr")); }
    QString Style() const { return childtext(QStringLiteral("Style")); }
    QString SKU() const { return childtext(QStringLiteral("SKU")); }
    QString Color() const { return childtext(QStringLiteral("Color")); }
    QString Mat() const { return childtext(QStringLiteral("Mat")); }
    // Edge is a child element on the frame but an attribute on TXMLJob; filling one leaves the
    // other unset.
    QString Edge() const { return childtext(QStringLiteral("Edge")); }
    QString EyeSize() const { return childtext(QStringLiteral("EyeSize")); }
    QString Bridge() const { return childtext(QStringLiteral("Bridge")); }
    TXMLFrameType_Box Box() const { return child<TXMLFrameType_Box>(QStringLiteral("Box")); }
    QString DBL() const { return childtext(QStringLiteral("DBL")); }
    QString Circ() const { return childtext(QStringLiteral("Circ")); }
    TXMLFrameType_Pattern Pattern() const { return child<TXMLFrameType_Pattern>(QStringLiteral("Pattern")); }
    TXMLTracing Tracing() const { return child<TXMLTracing>(QStringLiteral("Tracing")); }
    TXMLTemple Temple() const { return child<TXMLTemple>(QStringLiteral("Temple")); }
    void SetStatus(const QString &v) { setattribute(QStringLiteral("Status"), v); }
    void SetType(const QString &v) { setchildtext(QStringLiteral("Type"), v); }
    void SetMfr(const QString &v) { setchildtext(QStringLiteral("Mfr"), v); }
    void SetStyle(const QString &v) { setchildtext(QStringLiteral("Style"), v); }
    void SetSKU(const QString &v) { setchildtext(QStringLiteral("SKU"), v); }
    void SetColor(const QString &v) { setchildtext(QStringLiteral("Color"), v); }
    void SetMat(const QString &v) { setchildtext(QStringLiteral("Mat"), v); }
    void SetEdge(const QString &v) { setchildtext(QStringLiteral("Edge"), v); }
    void SetEyeSize(const QString &v) { setchildtext(QStringLiteral("EyeSize"), v); }
    void SetBridge(const QString &v) { setchildtext(QStringLiteral("Bridge"), v); }
    void SetDBL(const QString &v) { setchildtext(QStringLiteral("DBL"), v); }
    void SetCirc(const QString &v) { setchildtext(QStringLiteral("Circ"), v); }
};

// All five values are text, so numbers have to be formatted before they are passed in, and none is
// checked for range.
class TXMLJob_Fitting : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString WRP() const { return childtext(QStringLiteral("WRP")); }
    QString PNT() const { return childtext(QStringLiteral("PNT")); }
    QString BVD() const { return childtext(QStringLiteral("BVD")); }
    QString NOD() const { return childtext(QStringLiteral("NOD")); }
    QString INI() const { return childtext(QStringLiteral("INI")); }
    void SetWRP(const QString &v) { setchildtext(QStringLiteral("WRP"), v); }
    void SetPNT(const QString &v) { setchildtext(QStringLiteral("PNT"), v); }
    void SetBVD(const QString &v) { setchildtext(QStringLiteral("BVD"), v); }
    void SetNOD(const QString &v) { setchildtext(QStringLiteral("NOD"), v); }
    void SetINI(const QString &v) { setchildtext(QStringLiteral("INI"), v); }
};

// A service is made up of attributes alone. Quantity is text and not a number, and Instruction is
// an attribute here although TXMLJob and TXMLLensType_Tint keep theirs as a child element.
class TXMLService : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Eye() const { return attribute(QStringLiteral("Eye")); }
    QString Quantity() const { return attribute(QStringLiteral("Quantity")); }
    QString Instruction() const { return attribute(QStringLiteral("Instruction")); }
    void SetEye(const QString &v) { setattribute(QStringLiteral("Eye"), v); }
    void SetQuantity(const QString &v) { setattribute(QStringLiteral("Quantity"), v); }
    void SetInstruction(const QString &v) { setattribute(QStringLiteral("Instruction"), v); }
};

// Items of different lists mix in the order they are added: adding an Rx, a Lens, an Rx and a Lens
// leaves them alternating under Job. A caller that wants all Rx items ahead of the Lens items must
// add every Rx first.
class TXMLJob : public txmlnode
{
public:
    using txmlnode::txmlnode;
    QString Status() const { return attribute(QStringLiteral("Status")); }
    QString Edge() const { return attribute(QStringLiteral("Edge")); }
    TXMLOrigin Origin() const { return child<TXMLOrigin>(QStringLiteral("Origin")); }
    TXMLBroker Broker() const { return child<TXMLBroker>(QStringLiteral("Broker")); }
    TXMLAccount Account() const { return child<TXMLAccount>(QStringLiteral("Account")); }
    TXMLLab Lab() const { return child<TXMLLab>(QStringLiteral("Lab")); }
    TXMLJob_Date Date() const { return child<TXMLJob_Date>(QStringLiteral("Date")); }
    // A number cannot keep leading zeros: 00123 would be written as 123. RmtInv and RxNum are text
    // and can hold such forms. The unsigned type also turns a -1 passed to SetInvNum into
    // 4294967295.
    quint32 InvNum() const { return touint32(childtext(QStringLiteral("InvNum"))); }
    QString RmtInv() const { return childtext(QStringLiteral("RmtInv")); }
    quint32 OrigInv() const { return touint32(childtext(QStringLiteral("OrigInv"))); }
    QString RxNum() const { return childtext(QStringLiteral("RxNum")); }
    TXMLJob_Ship Ship() const { return child<TXMLJob_Ship>(QStringLiteral("Ship")); }
    QString Plist() const { return childtext(QStringLiteral("Plist")); }
    TXMLJob_Patient Patient() const { return child<TXMLJob_Patient>(QStringLiteral("Patient")); }
    TXMLRxTypeList Rx() const { return {*this, QStringLiteral("Rx")}; }
    TXMLLensTypeList Lens() const { return {*this, QStringLiteral("Lens")}; }
    TXMLFrameType Frame() const { return child<TXMLFrameType>(QStringLiteral("Frame")); }
    TXMLJob_Fitting Fitting() const { return child<TXMLJob_Fitting>(QStringLiteral("Fitting")); }
    TXMLServiceList Service() const { return {*this, QStringLiteral("Service")}; }
    TXMLJob_CoatList Coat() const { return {*this, QStringLiteral("Coat")}; }
    QString Instruction() const { return childtext(QStringLiteral("Instruction")); }
    QString Flags() const { return childtext(QStringLiteral("Flags")); }
    // The one value in these classes handled as a double. Other decimal values go in as text or
    // variants, so their digits are the caller's choice, while here fromdouble decides them.
    double Equi() const { return todouble(childtext(QStringLiteral("Equi"))); }
    void SetStatus(const QString &v) { setattribute(QStringLiteral("Status"), v); }
    void SetEdge(const QString &v) { setattribute(QStringLiteral("Edge"), v); }
    void SetInvNum(quint32 v) { setchildtext(QStringLiteral("InvNum"), fromint64(v)); }
    void SetRmtInv(const QString &v) { setchildtext(QStringLiteral("RmtInv"), v); }
    void SetOrigInv(quint32 v) { setchildtext(QStringLiteral("OrigInv"), fromint64(v)); }
    void SetRxNum(const QString &v) { setchildtext(QStringLiteral("RxNum"), v); }
    void SetPlist(const QString &v) { setchildtext(QStringLiteral("Plist"), v); }
    void SetInstruction(const QString &v) { setchildtext(QStringLiteral("Instruction"), v); }
    void SetFlags(const QString &v) { setchildtext(QStringLiteral("Flags"), v); }
    void SetEqui(double v) { setchildtext(QStringLiteral("Equi"), fromdouble(v)); }
};

// One login and one broker stand beside any number of jobs. A handle on a single job keeps the
// whole document alive, even after the TXMLRxPO handle it came from has gone.
class TXMLRxPO : public txmlnode
{
public:
    using txmlnode::txmlnode;
    TXMLLogin Login() const { return child<TXMLLogin>(QStringLiteral("Login")); }
    TXMLBroker Broker() const { return child<TXMLBroker>(QStringLiteral("Broker")); }
    // A new job goes after the root's last child, so Login() and Broker() have to be reached
    // before the first job is added if they are to stand ahead of it.
    TXMLJobList Job() const { return {*this, QStringLiteral("Job")}; }
};

using IXMLRxPO = TXMLRxPO;
using IXMLLogin = TXMLLogin;
using IXMLBroker = TXMLBroker;
using IXMLJob = TXMLJob;
using IXMLJobList = TXMLJobList;
using IXMLOrigin = TXMLOrigin;
using IXMLAccount = TXMLAccount;
using IXMLLab = TXMLLab;
using IXMLJob_Date = TXMLJob_Date;
using IXMLJob_Ship = TXMLJob_Ship;
using IXMLJob_Patient = TXMLJob_Patient;
using IXMLRxType = TXMLRxType;
using IXMLRxTypeList = TXMLRxTypeList;
using IXMLRxType_Cylinder = TXMLRxType_Cylinder;
using IXMLRxType_PD = TXMLRxType_PD;
using IXMLRxType_OC = TXMLRxType_OC;
using IXMLNearPDType = TXMLNearPDType;
using IXMLAdd = TXMLAdd;
using IXMLAdd_SegHeight = TXMLAdd_SegHeight;
using IXMLRxType_Prism = TXMLRxType_Prism;
using IXMLRxType_PrismList = TXMLRxType_PrismList;
using IXMLLensType = TXMLLensType;
using IXMLLensTypeList = TXMLLensTypeList;
using IXMLLensType_BaseCurve = TXMLLensType_BaseCurve;
using IXMLLensType_Thick = TXMLLensType_Thick;
using IXMLLensType_Tint = TXMLLensType_Tint;
using IXMLFrameType = TXMLFrameType;
using IXMLFrameType_Box = TXMLFrameType_Box;
using IXMLFrameType_Pattern = TXMLFrameType_Pattern;
using IXMLRadii = TXMLRadii;
using IXMLRadiiList = TXMLRadiiList;
using IXMLTracing = TXMLTracing;
using IXMLTemple = TXMLTemple;
using IXMLJob_Fitting = TXMLJob_Fitting;
using IXMLService = TXMLService;
using IXMLServiceList = TXMLServiceList;
using IXMLJob_CoatList = TXMLJob_CoatList;
using IXMLAnyTypeList = TXMLAnyTypeList;
using IXMLString_List = TXMLString_List;
using IXMLFrameType_Pattern_NameList = TXMLFrameType_Pattern_NameList;

// A new document (XML version 1.0) whose document element is RxPO.
TXMLRxPO NewRxPO();
