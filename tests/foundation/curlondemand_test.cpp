// libcurl as the program reaches it, opened on first use (foundation/curlondemand.cpp): options of
// every argument kind (text, callback, number, 64-bit size) and the information asked for after a
// transfer reach the library intact.

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <string>

namespace
{

size_t collect(char *data, size_t size, size_t count, void *target)
{
    static_cast<std::string *>(target)->append(data, size * count);
    return size * count;
}

TEST(CurlOnDemand, OptionsOfEveryKindAndTheInformationAfterATransferReachTheLibrary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("job.oma"));
    QByteArray content;
    for (int i = 0; i < 100; ++i)
        content += QByteArray::number(1000000000 + i);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(content), content.size());
    file.close();
    ASSERT_EQ(curl_global_init(CURL_GLOBAL_DEFAULT), CURLE_OK);
    const QByteArray url = QUrl::fromLocalFile(path).toEncoded();

    struct transfer {
        const char *name;
        long resumefrom;            // a number option; 0: none
        curl_off_t resumefromlarge; // a 64-bit size option; 0: none
        const char *range;          // a text option; nullptr: none
        QByteArray received;
    };
    const transfer cases[] = {
        {"whole file", 0, 0, nullptr, content},
        {"from an offset as a number", 990, 0, nullptr, content.mid(990)},
        {"from an offset as a 64-bit size", 0, 995, nullptr, content.mid(995)},
        {"a range as text", 0, 0, "10-19", content.mid(10, 10)},
    };
    for (const transfer &c : cases) {
        SCOPED_TRACE(c.name);
        CURL *curl = curl_easy_init();
        ASSERT_NE(curl, nullptr);
        std::string received;
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_URL, url.constData()), CURLE_OK);
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collect), CURLE_OK);
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &received), CURLE_OK);
        // The two resume options set the same offset: only the case's own is given.
        if (c.resumefrom) {
            EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_RESUME_FROM, c.resumefrom), CURLE_OK);
        }
        if (c.resumefromlarge) {
            EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, c.resumefromlarge), CURLE_OK);
        }
        EXPECT_EQ(curl_easy_setopt(curl, CURLOPT_RANGE, c.range), CURLE_OK);
        const CURLcode result = curl_easy_perform(curl);
        EXPECT_EQ(result, CURLE_OK) << curl_easy_strerror(result);
        EXPECT_EQ(QByteArray::fromStdString(received), c.received);
        curl_off_t downloaded = -1;
        EXPECT_EQ(curl_easy_getinfo(curl, CURLINFO_SIZE_DOWNLOAD_T, &downloaded), CURLE_OK);
        EXPECT_EQ(downloaded, curl_off_t(c.received.size()));
        curl_easy_cleanup(curl);
    }
}

} // namespace
