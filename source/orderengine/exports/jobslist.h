#pragma once
// A customer's jobs as one text item per order: filled from the orders table or a tracking file,
// searched into a display list, sorted by a column and asked whether a reference is on file. Also the
// laboratory's production statuses (number <-> name), lens-code usage counts and the old jobs noted
// for purging from the orders table.
//
// Items are fixed-width (job number 1-6, reference 7-36, status 37-42, entered 43-52, received
// 53-62, account 63-72, [tray 73-78,] laboratory reference, supplier status 103-112) or, when
// UseEntereddateMode or ForceDelimMode is set, ";"-delimited (job number, entered, reference,
// status, received, account, tray, laboratory reference, target days, supplier status).

#include <QString>
#include <QStringList>

class TJobslistobj
{
public:
    TJobslistobj(); // init
    ~TJobslistobj() = default;
    TJobslistobj(const TJobslistobj &) = delete;
    TJobslistobj &operator=(const TJobslistobj &) = delete;

    // Decoded item (DecodeItem / encodeitem).
    QString anum, aref, astatus, aentered, areceived, acusno, aLabRef, atray, atarget, asupplierstatus;

    int deletebeforejobnum = 0; // highest job number among the old jobs noted since the last purge
    int minjobnum = 0;          // lowest job number among the old jobs noted
    QStringList oldjobslist;    // account (10) + reference or entered text (30), upper-cased
    QStringList jobslist;
    QStringList DisplayList;
    QStringList lenscodeslist; // CODE=count, codes compared without regard to case
    int ActDaystodelete = 62;
    bool usetray = false;
    bool UseEntereddateMode = false;
    bool ForceDelimMode = false;

    int itemsinlist() const { return static_cast<int>(jobslist.size()); }
    int Count() const { return itemsinlist(); }
    void clearlist() { jobslist.clear(); }

    // Appends one item and notes the job when it is old. ptotlist, ptotnett, ascrap and aversion are
    // not kept; ptarget and pAttributes only in the delimited layout.
    void addtolist(qint64 pnum, const QString &prefer, const QString &pentered, const QString &preceived,
                   const QString &pcusno, const QString &plabref, const QString &ptray, int pstatus,
                   int ptarget, double ptotlist, double ptotnett, const QString &pAttributes,
                   const QString &ascrap, const QString &aversion);

    // Splits item x of jobslist (or of list) into the decoded fields; a missing item decodes empty.
    void DecodeItem(int x);
    void DecodeItem(int x, const QStringList &list);
    // Writes the decoded fields back as item x of jobslist (nothing when x is out of range).
    void encodeitem(int x);

    // 0: no item has the reference; 1: one has it, entered another day; 2: entered today.
    int existingjob(const QString &pref);

    // The status name of a number, or the number as text when it has none.
    static QString findstatusmess(int pstatus);
    // The number whose (translated) name equals the text exactly; -1 when none does.
    static int FindStatusNum(const QString &aStatusMess);

    // Orders DisplayList by a fixed column (0-6; other values keep the previous column). The column and
    // direction are shared by every list.
    void SortJobsListByField(int SortField, bool SortAsc);
    // DisplayList becomes the items whose chosen field contains the filter (letter case ignored).
    void FindInFields(const QString &Filter, int Field);
    void FindInAllFields(const QString &Filter) { FindInFields(Filter, 0); }

    void updateusedlenscodelist(const QString &lenscode);
    // Counts the lens code of a job data text (its LENS line: right code, or left when right is empty).
    void addjobdata(const QString &jobdata);
    // The count of a code; 0 when it was never counted.
    int lenscodecount(const QString &lenscode) const;

    // Purges orders entered more than LabCutoffdays days ago from the orders table once old jobs were
    // noted. -1 without a database connection; -2 when the list should be rebuilt; else 0.
    int removeoldjobs(const QString &Account, bool Adminuser, int LabCutoffdays);

    bool delimited() const { return UseEntereddateMode || ForceDelimMode; }

private:
    QString fieldtext(const QString &item, int field) const;
};
