// Feeds lines (bytes as 8-bit text, one line each) to the drill-hole editors as a job's drill lines:
// shown in the rows of both kinds of editor, built back into lines, moved, slotted and split.

#include "fuzzcheck.h"

#include "app/editors/drilledit.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const auto kind : {tdrilledit::tkind::drill, tdrilledit::tkind::drille}) {
        tdrilledit edit(kind);
        edit.workdrilllines = lines;
        edit.display();
        int shown = 0;
        for (const tdrillrow &row : edit.rows)
            shown += row.hassource ? 1 : 0;
        // Every line is either in a row or kept aside.
        check(shown + edit.hiddenlines.size() == lines.size());
        const QStringList built = edit.buildlines(false);
        edit.rows[0].ticked = edit.rows[1].ticked = true;
        edit.moveby(10, -10);
        edit.makeslot();
        edit.splitslot();
        edit.addclick(int(size % 300), int(size % 200), 300, 300);
        edit.buildlines(true);
        edit.workdrilllines = built;
        edit.display();
        edit.buildlines(false);
    }
    return 0;
}
