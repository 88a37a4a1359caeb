// Store URLs: what each form names, and that a password never gets through nor into a message.
#include <gtest/gtest.h>

#include "platform/data_dir.h"
#include "platform/text_ids.h"
#include "stores/store_url.h"
#include "test_support.h"

namespace vrx {
namespace {

TEST(StoreUrl, TheFormsAndWhatTheyName) {
    test::ScopedDataDir data;
    struct Case {
        const char* text;
        StoreKind kind;
        std::string target;
    };
    for (const Case& c : {
             Case{"sqlite:/srv/records.db", StoreKind::Sqlite, "/srv/records.db"},
             Case{"sqlite:records.db", StoreKind::Sqlite, data.file("records.db")},  // relative: in the data folder
             Case{"sqlite:my records/day 1.db", StoreKind::Sqlite, data.file("my records/day 1.db")},
             Case{"postgresql://station.example/records", StoreKind::Postgres, "postgresql://station.example/records"},
             Case{"postgres://ana@station/records?sslmode=require", StoreKind::Postgres,
                  "postgres://ana@station/records?sslmode=require"},
             Case{"postgresql://?service=station", StoreKind::Postgres, "postgresql://?service=station"},
             Case{"postgresql:///records?host=/run/postgresql&passfile=/home/ana/.pgpass", StoreKind::Postgres,
                  "postgresql:///records?host=/run/postgresql&passfile=/home/ana/.pgpass"},
         }) {
        const auto url = ParseStoreUrl(c.text);
        ASSERT_TRUE(url.ok()) << c.text << ": " << url.problem().text();
        EXPECT_EQ(url->kind, c.kind) << c.text;
        EXPECT_EQ(url->target, c.target) << c.text;
        EXPECT_EQ(url->shown.find("secret"), std::string::npos);
    }
}

TEST(StoreUrl, WhatIsRefusedAndHowItIsShown) {
    struct Case {
        const char* text;
        int id;
        const char* shown;  // as the message quotes it
    };
    for (const Case& c : {
             Case{"", text_id::kStoreUrlUnknown, "\"\""},
             Case{"records.db", text_id::kStoreUrlUnknown, "\"records.db\""},
             Case{"mysql://host/db", text_id::kStoreUrlUnknown, "\"mysql://host/db\""},
             Case{"host=station dbname=records password=secret", text_id::kStoreUrlUnknown, "\"host=station dbname=records password='***'\""},
             Case{"sqlite:", text_id::kStoreUrlNoFile, "\"sqlite:\""},
             Case{"postgresql://ana:secret@station/records", text_id::kStoreUrlPassword, "postgresql://ana:***@station/records"},
             Case{"postgresql://ana:s%40cret@station/records", text_id::kStoreUrlPassword, "postgresql://ana:***@station/records"},
             Case{"postgresql://station/records?user=ana&password=secret", text_id::kStoreUrlPassword,
                  "postgresql://station/records?user=ana&password=***"},
             Case{"postgresql://station/records?pass%77ord=secret&sslmode=require", text_id::kStoreUrlPassword,
                  "postgresql://station/records?pass%77ord=***&sslmode=require"},
             Case{"postgresql://a:b@c:d@station/records", text_id::kStoreUrlPassword, "postgresql://a:***@c:d@station/records"},
             Case{"postgresql://station/records?nosuchkeyword=1", text_id::kStoreUrlNotUnderstood, "nosuchkeyword=1"},
             Case{"postgresql://[::1/records", text_id::kStoreUrlNotUnderstood, "[::1/records"},
         }) {
        const auto url = ParseStoreUrl(c.text);
        ASSERT_FALSE(url.ok()) << c.text;
        EXPECT_EQ(url.problem().id, c.id) << c.text;
        const std::string message = url.problem().text();
        EXPECT_NE(message.find(c.shown), std::string::npos) << message;
        EXPECT_EQ(message.find("secret"), std::string::npos) << message;
    }
}

TEST(StoreUrl, RedactedLeavesEverythingButThePassword) {
    struct Case {
        const char* text;
        const char* redacted;
    };
    for (const Case& c : {
             Case{"postgresql://ana@station:5433/records", "postgresql://ana@station:5433/records"},
             Case{"postgresql://ana:@station/records", "postgresql://ana:@station/records"},
             Case{"postgresql://:secret@station", "postgresql://:***@station"},
             Case{"postgresql://ana:pa?ss@station/db?password=x&password=y",
                  "postgresql://ana:***@station/db?password=***&password=***"},
             Case{"postgresql://station/db@x?user=ana", "postgresql://station/db@x?user=ana"},
             Case{"postgresql://station/db?password", "postgresql://station/db?password"},
             Case{"sqlite:/a:b@c", "sqlite:/a:b@c"},
             Case{"host=h password = 'se cr\\'et' user=ana", "host=h password = '***' user=ana"},
             Case{"password=se\\ cret dbname=x", "password='***' dbname=x"},
             Case{"password='a'dbname=x", "password='***'dbname=x"},
             Case{"user ana password=x", "user ana ***"},  // no connection string after "user": nothing from "password" on
         })
        EXPECT_EQ(RedactedStoreUrl(c.text), c.redacted) << c.text;
}

}  // namespace
}  // namespace vrx
