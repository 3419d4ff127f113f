#pragma once

#include <gtest/gtest.h>

#include <string>

// A fixture whose test has a PostgreSQL database of its own on SW_PG_URI's
// server, dropped with its connections at the test's end: tests run in
// parallel, and one that locks a table, restores a dump or announces a commit
// must not reach another's rows or instances. Without SW_PG_URI the test is
// skipped; a derived SetUp() calls this one first and returns when IsSkipped().
class PgTestDatabase : public ::testing::Test {
  protected:
    void SetUp() override;
    ~PgTestDatabase() override; // drops the database after a derived fixture's servers have stopped

    // Runs `sql` in the test's database; the first value of its result, "" when there is none.
    // A connection or statement that fails fails the test.
    std::string Exec(const std::string& sql) const;

    std::string uri; // SW_PG_URI naming the test's database

  private:
    std::string serverUri;
    std::string name; // empty until the database is made
};
