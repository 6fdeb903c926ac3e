// Feeds bytes to the free-form macro answer parser as an order's answer string: the answers it reads
// are written, read and written again, and after one pass the written string reads back as written.
// The other answer-string routines and the checks run on the same answers.

#include "fuzzcheck.h"

#include "foundation/folders.h"
#include "labdata/config/freeformshared.h"
#include "platform/inifile.h"
#include "platform/specialfolders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace
{

const char macroini[] =
    "[Macro0]\n"
    "Macroname=F\n"
    "MacroQuestions=H;C;T;V;P;L;N;M;W1;W2\n"
    "Gazemess=Pick\n"
    "[QuestionH]\nField=FittingHeight\nPrompt=Height\nQuestionType=1\nApplicable=0\n"
    "MinimumValue=10\nMaximumValue=18\nSteps=0.25\nMandatory=1\nAuto=6=10|8=12\n"
    "[QuestionC]\nField=Corridor\nPrompt=Corridor\nQuestionType=1\nApplicable=2\nDefault=14\n"
    "MinimumValue=9\nMaximumValue=20\nSteps=1\nOMATag=CORR\nRequired=Notes\n"
    "[QuestionT]\nField=Pantascopic Angle\nPrompt=Tilt\nQuestionType=1\nApplicable=1\n"
    "MinimumValue=-5\nMaximumValue=20\nOMATag=PANTO\n"
    "[QuestionV]\nField=BackVertex\nPrompt=Vertex\nQuestionType=1\nApplicable=2\nDefault=12\n"
    "MinimumValue=8\nMaximumValue=20\nSteps=0.5\n"
    "[QuestionP]\nField=PupilDistance\nPrompt=PD\nQuestionType=1\nApplicable=0\n"
    "MinimumValue=20\nMaximumValue=40\nSteps=0.5\n"
    "[QuestionL]\nField=Lifestyle\nPrompt=Use\nQuestionType=2\nApplicable=1\n"
    "Default=A) Driving:B) Office\nDisallowed=Notes\n"
    "[QuestionN]\nField=Notes\nPrompt=Notes\nQuestionType=0\nApplicable=0\nMinimumValue=2\n"
    "MaximumValue=6\nDefault=Yes:No:Maybe\n"
    "[QuestionM]\nField=ManufactureEye\nPrompt=Eye\nQuestionType=2\nApplicable=1\nDefault=B:R:L\n"
    "[QuestionW1]\nField=Near\nPrompt=Near %\nQuestionType=1\nApplicable=0\nMinimumValue=0\n"
    "MaximumValue=100\n"
    "[QuestionW2]\nField=Far\nPrompt=Far %\nQuestionType=1\nApplicable=0\nMinimumValue=0\n"
    "MaximumValue=100\n";

struct tfixture {
    QTemporaryDir dir;
    std::unique_ptr<platform::IniFile> ini;
    tfixture()
    {
        // The checks read their messages' language file from the files folder: keep it in this run's folder.
        platform::setFolderOverride(platform::SpecialFolder::ProgramFolder, dir.path());
        resetfilesfolder();
        const QString name = QDir(dir.path()).filePath(QStringLiteral("macros.ini"));
        QFile f(name);
        if (f.open(QIODevice::WriteOnly))
            f.write(macroini);
        f.close();
        ini = std::make_unique<platform::IniFile>(name);
    }
};

QString readwrite(tmacrodefn &macro, const QString &answers, const tmacroinpdata &inp)
{
    QString text = answers;
    macro.loadmacroanswers(text, inp);
    check(macro.answerlist.size() == macro.questionlist.size());
    check(macro.enabledlist.size() == macro.questionlist.size());
    QString saved;
    macro.savemacroanswers(saved);
    return saved;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static tfixture fixture;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString answers = QString::fromLatin1(bytes);
    const tmacroinpdata inp{QStringLiteral("31"), QStringLiteral("32"), QString(), QStringLiteral("15")};

    // One macro object for the run, as an order engine keeps one: its questions are read once and its
    // messages on the first check.
    static tmacrodefn macro;
    if (macro.questionlist.isEmpty()) {
        macro.setQVLMacroIni(fixture.ini.get());
        macro.loadmacroquestion(QStringLiteral("F"));
    }
    check(macro.questionlist.size() == 10);
    macro.OriginalAnswer.clear();

    const QString first = readwrite(macro, answers, inp);
    const QString second = readwrite(macro, first, inp);
    check(readwrite(macro, second, inp) == second);

    QString again = answers;
    macro.loadmacroanswers(again, inp);
    macro.Applydefaults();
    macro.checkmacro();
    QString target;
    macro.ApplyAutorules(0, answers.left(16), target);
    QString tidy = answers;
    macro.tidymacroanswers(tidy);
    QString tags = answers;
    macro.StdTagsToMacroAnswers(tags);
    check(tags.count(QLatin1Char('|')) == answers.count(QLatin1Char('|')));
    macro.getlifestyle(answers);
    macro.setvirtual(int(size % 3));
    QString rqty, lqty;
    macro.savemacroanswers(tidy);
    macro.applyvirtual(rqty, lqty);
    return 0;
}
