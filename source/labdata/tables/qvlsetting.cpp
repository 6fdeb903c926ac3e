/*
 * Moves rows between a client dataset and the Settingrec buffer. A caller positions the dataset
 * with a find or cursor call, readrecord copies the current row out, and addrecord or updaterecord
 * copies the buffer back through writefields and posts it. Pending changes go on to the server
 * when flush applies them. setclientdataset has to come first, and checkfields before comments are
 * read or written, because CommentinSQL starts out false.
 */
#include "labdata/tables/qvlsetting.h"

#include "labdata/tables/qvldataset.h"

// One variable serves every TDBSetting object, so setting a dataset on one changes the key column
// the others use.
QString settingkeyfield = QStringLiteral("ID");

void TDBSetting::init()
{
    paused = false;
    flushcount = 0;
}

void TDBSetting::setclientdataset(tclientdataset *pcds, QVLDatasetdefn *pds)
{
    cds = pcds;
    sqlds = pds;
    // The first field is taken as the key. A null dataset or one without fields leaves the former
    // name in place, and the count test keeps the [0] access within range.
    if (cds && cds->fieldcount() > 0) {
        settingkeyfield = cds->fielddefs()[0].name;
        cds->fielddef(0).providerflags |= pfinupdate | pfinwhere | pfinkey;
    }
}

void TDBSetting::checkfields()
{
    QStringList names;
    if (sqlds) {
        sqlds->Getfieldnames(names);
    }
    // Both readrecord and writefields follow this flag. Without a query wrapper the list stays
    // empty and the flag becomes false.
    CommentinSQL = names.contains(QStringLiteral("Comment"), Qt::CaseInsensitive);
}

void TDBSetting::seterror(int x, const QString &mess)
{
    pperr = x;
    pp = x == 0;
    errmess = mess;
}

// Also cancels an open edit or insert, so it must run before edit() or insert() and not between
// them and post(), where it would throw away the new values.
void TDBSetting::clearerror()
{
    seterror(0, QString());
    if (cds && (cds->state() == tdatasetstate::edit || cds->state() == tdatasetstate::insert)) {
        cds->cancel();
    }
}

void TDBSetting::readrecord()
{
    clearerror();
    if (!cds || !cds->active() || cds->isempty()) {
        // Settingrec keeps its earlier contents here, so callers must test pp before using it.
        seterror(3, QStringLiteral("No current record"));
        return;
    }
    Settingrec.ID = cds->text(settingkeyfield);
    Settingrec.Setting = cds->text(QStringLiteral("Setting"));
    if (!CommentinSQL) {
        // Without this the comment of a previously read row would remain beside the new ID and
        // Setting.
        Settingrec.Comment.clear();
    } else if (UTFTable) {
        Settingrec.Comment = FieldTextFromUTF8(cds->value(QStringLiteral("Comment")));
    } else {
        Settingrec.Comment = cds->text(QStringLiteral("Comment"));
    }
}

// Needs a non-null cds that is already in edit or insert state; addrecord and updaterecord see to
// both.
void TDBSetting::writefields()
{
    cds->setvalue(settingkeyfield, Settingrec.ID);
    cds->setvalue(QStringLiteral("Setting"), Settingrec.Setting);
    if (CommentinSQL) {
        cds->setvalue(QStringLiteral("Comment"),
                      UTFTable ? TextToUTF8Field(Settingrec.Comment) : Settingrec.Comment);
    }
}

void TDBSetting::addrecord()
{
    if (!cds) {
        seterror(10, QStringLiteral("Not Connected"));
        return;
    }
    resumeconnection();
    clearerror();
    if (!cds->insert()) {
        seterror(4, QStringLiteral("-1 ") + cds->lasterror());
        return;
    }
    writefields();
    if (cds->post()) {
        return;
    }
    // The text is copied before cancel() so that cancelling cannot change it.
    const QString message = cds->lasterror();
    cds->cancel();
    // The match is on the exact text, full stop included; any other message ends as code 4.
    if (message == QLatin1String("Key violation.")) {
        // The key exists: its own row takes the values, never whatever row happens to be current.
        seterror(1, QStringLiteral("Key violation. detected"));
        // A reload is made only with no changes pending, so unapplied ones are not put at risk.
        if (cds->changecount() == 0) {
            cds->refresh();
        }
        if (cds->locate(settingkeyfield, {Settingrec.ID}, true, false)) {
            const tdbSettingrec rec = Settingrec;
            updaterecord();
            // updaterecord has reset the code to 0. Code 1 is put back so that the caller learns
            // the key existed, even though the values were stored in its row; a failed update
            // keeps its code 5.
            if (pp) {
                seterror(1, QStringLiteral("Key violation. detected"));
            }
            Settingrec = rec;
        }
        return;
    }
    seterror(4, QStringLiteral("-1 ") + message);
}

// Writes to whatever row is current and does not look up Settingrec.ID, so the caller must
// position the dataset first.
void TDBSetting::updaterecord()
{
    if (!cds) {
        seterror(10, QString());
        return;
    }
    resumeconnection();
    clearerror();
    if (!cds->edit()) {
        seterror(5, cds->lasterror());
        return;
    }
    writefields();
    if (!cds->post()) {
        const QString message = cds->lasterror();
        cds->cancel();
        seterror(5, message);
    }
}

void TDBSetting::deleterecord()
{
    if (!cds) {
        seterror(10, QStringLiteral("Not connected"));
        return;
    }
    resumeconnection();
    clearerror();
    if (!cds->remove()) {
        seterror(9, cds->lasterror());
    }
}

void TDBSetting::refresh()
{
    if (!cds) {
        seterror(10, QStringLiteral("Not connected"));
        return;
    }
    resumeconnection();
    clearerror();
    if (!cds->refresh()) {
        seterror(12, cds->lasterror());
    }
}

void TDBSetting::findrecord(const QString &keyval)
{
    if (!cds) {
        seterror(10, QStringLiteral("Not connected"));
        return;
    }
    resumeconnection();
    // An empty key means the first row and counts as success.
    if (keyval.isEmpty()) {
        cds->first();
        clearerror();
        return;
    }
    if (cds->locate(settingkeyfield, {keyval}, true, true)) {
        clearerror();
    } else {
        seterror(6, QString());
    }
}

void TDBSetting::findnearest(const QString &keyval)
{
    if (!cds) {
        seterror(10, QString());
        return;
    }
    resumeconnection();
    if (keyval.isEmpty()) {
        cds->first();
        clearerror();
        return;
    }
    // A nearest search needs an active index to define the order. After the search success is
    // reported without an exact match being checked, so the caller has to compare the key.
    if (cds->currentindexfields().isEmpty() || cds->isempty()) {
        seterror(6, QString());
        return;
    }
    cds->findnearest({keyval});
    clearerror();
}

void TDBSetting::firstrecord()
{
    resumeconnection();
    if (cds) {
        cds->first();
    }
}

void TDBSetting::lastrecord()
{
    resumeconnection();
    if (cds) {
        cds->last();
    }
}

void TDBSetting::nextrecord()
{
    resumeconnection();
    if (!cds) {
        seterror(7, QStringLiteral("End of file"));
        return;
    }
    // The end is tested before the move, so a next() that reaches it still succeeds; the following
    // call gives code 7 and wraps to the first row.
    if (cds->eof()) {
        seterror(7, QStringLiteral("End of file"));
        cds->first();
        return;
    }
    cds->next();
    clearerror();
}

void TDBSetting::prevrecord()
{
    resumeconnection();
    if (!cds) {
        seterror(8, QStringLiteral("Start of file"));
        return;
    }
    if (cds->bof()) {
        seterror(8, QStringLiteral("Start of file"));
        cds->last();
        return;
    }
    cds->prior();
    clearerror();
}

int TDBSetting::numberofrecords()
{
    return cds && cds->active() ? cds->recordcount() : 0;
}

void TDBSetting::flush()
{
    resumeconnection();
    if (!cds) {
        return;
    }
    // With flushcount 5, five pending changes wait and the sixth sends them all. A successful
    // flush leaves pp as it was.
    if (cds->changecount() > flushcount) {
        const int failures = cds->applyupdates(-1);
        if (failures > 0) {
            // A change the server did not take is a failure, whether or not it came with an error code.
            seterror(11, cds->lasterror().isEmpty() ? QStringLiteral("%1 changes not applied").arg(failures)
                                                    : cds->lasterror());
        }
    }
}

bool TDBSetting::Runsql(const QString &sqlstr)
{
    if (!cds || !sqlds) {
        return false;
    }
    cds->close();
    sqlds->Closedb();
    sqlds->setsql(sqlstr);
    return sqlds->opencds(*cds);
}

bool TDBSetting::SetIndex(const QString &afieldname)
{
    // The index being left is remembered only when the name differs, so choosing "Setting" again
    // while "Setting__Idx" is active keeps LastIndex.
    if (cds && cds->indexname() != MakeIndexname(afieldname)) {
        LastIndex = cds->indexname();
    }
    return AddIndex(afieldname);
}

bool TDBSetting::AddIndex(const QString &afieldname)
{
    if (!cds) {
        return false;
    }
    if (afieldname.isEmpty()) {
        cds->setindexname(QString());
        return false;
    }
    QString wanted = MakeIndexname(afieldname);
    bool found = false;
    for (const auto &d : cds->indexdefs()) {
        if (d.name == wanted) {
            found = true;
        }
        // An index on the same column is reused whatever its name, which avoids building a second
        // one.
        if (d.fields.compare(afieldname, Qt::CaseInsensitive) == 0) {
            found = true;
            wanted = d.name;
        }
    }
    if (found) {
        cds->setindexname(wanted);
        return true;
    }
    // The count before and after shows whether addindex() really added something.
    const int before = int(cds->indexdefs().size());
    if (cds->fieldindex(afieldname) < 0) {
        return false;
    }
    cds->addindex(wanted, afieldname, 0);
    return int(cds->indexdefs().size()) > before;
}
