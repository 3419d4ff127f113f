#pragma once
// The statistics server's reply to a fetch: a plain record read from JSON by member name.

#include <string>

namespace sw {

struct NetParam {
    float percent = 0; // the other players' figure for the level, percent 0..100; 0 = no figure
    int people = 0;    // how many players the figure stands for

    // Reads a reply body: one JSON object; missing members read as 0, others are ignored.
    // False with a one-line reason when the text is not a JSON object or a member has the wrong type.
    static bool FromJson(const std::string& text, NetParam& out, std::string& error);
};

} // namespace sw
