#pragma once

#include "HttpTestClient.h"

#include <string>

// The statistics endpoints as the game and an operator call them, each
// request on a fresh connection, for the server's tests.

// POST /pictures/set_params.php; the status.
int Report(int port, int pack, int level, int percent);
// POST /pictures/get_params.php; the body.
std::string Fetch(int port, int pack, int level);
// POST /pictures/get_bands.php; the body.
std::string Bands(int port, int pack, int level);
// A GET of `target`, with an Authorization header when `authorization` is not empty.
HttpTestClient::Response Get(int port, const std::string& target, const std::string& authorization = "");

// The "people" of a fetch's reply, -1 when it has none.
long People(const std::string& reply);
// A sample's value in /metrics ("name{labels}" as written), -1 when absent.
double MetricValue(int port, const std::string& series);

// Another instance's commits arrive by notification, a few milliseconds
// after them; after an outage, once its listener is back (its pauses between
// tries reach 2 s); a restore, within the seconds its test allows. These ask
// every 20 ms until `expected` shows, for at most `seconds` (ten by default,
// so that a loaded machine is not taken for a lost notification); the last reply.
std::string FetchUntil(int port, int pack, int level, const std::string& expected, int seconds = 10);
std::string BandsUntil(int port, int pack, int level, const std::string& expected, int seconds = 10);
