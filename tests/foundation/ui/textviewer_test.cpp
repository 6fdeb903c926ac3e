// The text viewer on the offscreen platform: loading, the change flag, saving through a fake
// save-name picker, and the closing hook.

#include "common/testsupport.h"
#include "foundation/fileroutines.h"
#include "foundation/ui/textviewer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

// Counts the closing hook.
class countingviewer : public TQVLNotepadfm
{
public:
    int closures = 0;

protected:
    void Onclosure() override { ++closures; }
};

class TextViewer : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    // The picker is global and a test's picker refers to that test's locals, so it is removed
    // after each test, also when the test fails.
    void TearDown() override { setsavenamepicker({}); }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QStringList lines(const QString &name) const
    {
        QStringList l;
        loadlistfromfile(l, path(name));
        return l;
    }
    QTemporaryDir m_dir;
};

TEST_F(TextViewer, ShowsAFileReadOnly)
{
    // The empty line in the middle must survive loading as an empty line of the memo.
    savelisttofile({"first line", "", "third"}, path("log.txt"));
    countingviewer viewer;
    EXPECT_EQ(viewer.windowTitle(), "Text file viewer");
    EXPECT_EQ(viewer.filenamelab->text(), "");
    // isHidden tells the button's own state. isVisible would be false here in any case, since the
    // window is not shown yet.
    EXPECT_TRUE(viewer.Savebtn->isHidden());
    EXPECT_TRUE(viewer.Cancelbtn->isHidden());

    viewer.setfilename(path("log.txt"));
    EXPECT_EQ(viewer.filenamelab->text(), path("log.txt"));
    EXPECT_EQ(viewer.Memo1->toPlainText(), "first line\n\nthird");
    EXPECT_TRUE(viewer.Memo1->isReadOnly());
    EXPECT_FALSE(viewer.IsUpdated);

    // A file that cannot be found must clear the text of the one before it, and that clearing must
    // not count as a change.
    viewer.setfilename(path("missing.txt"));
    EXPECT_EQ(viewer.Memo1->toPlainText(), "");
    EXPECT_FALSE(viewer.IsUpdated);

    viewer.show();
    viewer.Closebtn->click();
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_EQ(viewer.closures, 1);
}

TEST_F(TextViewer, SavesEditedTextAndCloses)
{
    savelisttofile({"old"}, path("notes.txt"));
    countingviewer viewer;
    viewer.setfilename(path("notes.txt"));
    viewer.allowupdate();
    EXPECT_FALSE(viewer.readonlymode);
    EXPECT_FALSE(viewer.Memo1->isReadOnly());
    viewer.show();
    EXPECT_TRUE(viewer.Savebtn->isVisible());

    viewer.Memo1->setPlainText("new\nlines");
    EXPECT_TRUE(viewer.IsUpdated);
    // One click does both: it writes the memo to the named file and closes the window, which runs
    // the closing hook once.
    viewer.Savebtn->click();
    EXPECT_EQ(lines("notes.txt"), (QStringList{"new", "lines"}));
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_EQ(viewer.closures, 1);

    // The window is closed but the object lives on, so it can still be switched back to reading
    // only.
    viewer.disableupdate();
    EXPECT_TRUE(viewer.readonlymode);
    EXPECT_TRUE(viewer.Memo1->isReadOnly());
    EXPECT_TRUE(viewer.Savebtn->isHidden());
}

TEST_F(TextViewer, UnnamedTextAsksForAName)
{
    struct row {
        bool confirm;
        bool written;
    };
    for (const row r : {row{true, true}, row{false, false}}) {
        SCOPED_TRACE(r.confirm);
        // Both rows use the same folder, so the file written by the first row must go or the
        // second would find it.
        QFile::remove(path("chosen.txt"));
        int asked = 0;
        // The picker fills in a name even when it answers false. So in the second row it is the
        // refusal, not an empty name, that must stop the save and leave the label empty.
        setsavenamepicker([&](QWidget *, QString &name) {
            ++asked;
            name = path("chosen.txt");
            return r.confirm;
        });
        countingviewer viewer;
        viewer.allowupdate();
        viewer.show();
        viewer.Memo1->setPlainText("typed");
        viewer.Savebtn->click();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(QFile::exists(path("chosen.txt")), r.written);
        if (r.written) {
            EXPECT_EQ(lines("chosen.txt"), QStringList{"typed"});
        }
        EXPECT_EQ(viewer.filenamelab->text(), r.confirm ? path("chosen.txt") : QString());
        // The window closes whether or not the text was saved.
        EXPECT_FALSE(viewer.isVisible());
        EXPECT_EQ(viewer.closures, 1);
    }
}

} // namespace
