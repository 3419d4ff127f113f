#include "platform/web/WebAudio.h"

#include <emscripten.h>

#include <cmath>

namespace sw {

// Module.swAudio: the context (made on first use), the master gain, buffers by id and the sources
// playing for each player.
// clang-format off
EM_JS(int, sw_audio_buffer, (const short* samples, int count, int rate), {
    const A = Module.swAudio || (Module.swAudio = {buffers: [null], playing: {}, gainDb: 0});
    if (!A.ctx) {
        const Ctx = window.AudioContext || window.webkitAudioContext;
        if (!Ctx) return 0;
        A.ctx = new Ctx();
        A.master = A.ctx.createGain();
        // Applies a level that was set before the context existed, which sw_audio_master could
        // only store: -20 dB gives a gain of 0.1.
        A.master.gain.value = Math.pow(10, A.gainDb / 20);
        A.master.connect(A.ctx.destination);
    }
    const buffer = A.ctx.createBuffer(1, Math.max(1, count), rate);
    const data = buffer.getChannelData(0);
    const pcm = HEAP16.subarray(samples >> 1, (samples >> 1) + count);
    for (let i = 0; i < count; i++) data[i] = pcm[i] / 32768;
    A.buffers.push(buffer);
    return A.buffers.length - 1;
});
// clang-format on

// clang-format off
EM_JS(void, sw_audio_play, (int id, float volume, int player), {
    const A = Module.swAudio;
    if (!A || !A.ctx || A.ctx.state !== "running" || !A.buffers[id]) return;
    const source = A.ctx.createBufferSource();
    source.buffer = A.buffers[id];
    const gain = A.ctx.createGain();
    gain.gain.value = volume;
    source.connect(gain);
    gain.connect(A.master);
    const list = A.playing[player] || (A.playing[player] = new Set());
    list.add(source);
    source.onended = () => list.delete(source);
    source.start();
});
// clang-format on

// clang-format off
EM_JS(void, sw_audio_stop, (int player), {
    const A = Module.swAudio;
    if (!A || !A.playing[player]) return;
    for (const source of A.playing[player]) { try { source.stop(); } catch (e) {} }
    A.playing[player].clear();
});
// clang-format on

// clang-format off
EM_JS(void, sw_audio_master, (float db), {
    const A = Module.swAudio || (Module.swAudio = {buffers: [null], playing: {}, gainDb: 0});
    A.gainDb = db;
    if (A.master) A.master.gain.value = db <= -80 ? 0 : Math.pow(10, db / 20);
});
// clang-format on

// Compressed clips: Module.swAudio.files maps a clip's asset path to its state ("wanted", "fetching",
// "ready" with its buffer id, "failed" with the time it failed). Nothing is fetched before the menu
// shows and the page is idle after it: the menu needs no sound, and its bytes would only slow the
// first visit. The page's Module.locateFile gives the file's content-hashed name; the service worker
// keeps it for later visits.
// clang-format off
EM_JS(void, sw_audio_files_init, (), {
    const A = Module.swAudio || (Module.swAudio = {buffers: [null], playing: {}, gainDb: 0});
    if (A.fetchFile) return;
    A.files = {};
    A.menuShown = false;
    A.fetchFile = function (path) {
        const f = A.files[path] || (A.files[path] = {state: "wanted", id: 0, failedAt: 0});
        if (!A.menuShown || f.state === "fetching" || f.state === "ready") return;
        if (f.state === "failed" && performance.now() - f.failedAt < 10000) return; // retried now and then
        if (!A.ctx) {
            const Ctx = window.AudioContext || window.webkitAudioContext;
            if (!Ctx) return;
            A.ctx = new Ctx();
            A.master = A.ctx.createGain();
            A.master.gain.value = A.gainDb <= -80 ? 0 : Math.pow(10, A.gainDb / 20);
            A.master.connect(A.ctx.destination);
        }
        f.state = "fetching";
        const url = Module.locateFile ? Module.locateFile("assets/" + path) : "assets/" + path;
        fetch(url)
            .then((response) => {
                if (!response.ok) throw new Error("HTTP " + response.status);
                return response.arrayBuffer();
            })
            .then((bytes) => new Promise((resolve, reject) => A.ctx.decodeAudioData(bytes, resolve, reject)))
            .then((buffer) => {
                A.buffers.push(buffer);
                f.id = A.buffers.length - 1;
                f.state = "ready";
            })
            .catch((e) => {
                f.state = "failed";
                f.failedAt = performance.now();
                console.warn("scratchword: sound " + path + " not loaded: " + (e && e.message || e));
            });
    };
});
// clang-format on

// clang-format off
EM_JS(void, sw_audio_file_want, (const char* path), {
    Module.swAudio.fetchFile(UTF8ToString(path));
});
// clang-format on

// clang-format off
EM_JS(void, sw_audio_menu_shown, (), {
    const A = Module.swAudio;
    const fetchAll = () => {
        A.menuShown = true;
        for (const path of Object.keys(A.files)) A.fetchFile(path);
    };
    // The page says when it is idle after the menu (or the player first touches it).
    if (Module.swWhenIdle) Module.swWhenIdle(fetchAll); else fetchAll();
});
// clang-format on

// clang-format off
EM_JS(int, sw_audio_file_buffer, (const char* path), {
    const f = Module.swAudio.files[UTF8ToString(path)];
    return f && f.state === "ready" ? f.id : 0;
});
// clang-format on

void WebAudio::Want(const std::string& path) {
    sw_audio_files_init();
    sw_audio_file_want(path.c_str());
}

void WebAudio::MenuShown() {
    sw_audio_files_init();
    sw_audio_menu_shown();
}

WebAudio::WebAudio() = default;
WebAudio::~WebAudio() = default;

int WebAudio::BufferFor(const SoundClip& clip) {
    if (clip.encoded) {
        // Decoded by the page once fetched; until then (or after a failure, retried) the play is dropped.
        Want(clip.encoded->path);
        return sw_audio_file_buffer(clip.encoded->path.c_str());
    }
    if (!clip.data || clip.data->samples.empty()) return 0;
    auto it = buffers_.find(clip.data.get());
    if (it != buffers_.end()) return it->second.second;
    const AudioData& d = *clip.data;
    int id = sw_audio_buffer(d.samples.data(), static_cast<int>(d.samples.size()), d.sampleRate);
    // A failed context is retried on the next play, so a clip is not remembered without a buffer.
    if (id > 0) buffers_[clip.data.get()] = {clip.data, id};
    return id;
}

void WebAudio::Play(const SoundClip& clip, float volume, int playerId) {
    if (muted_.count(playerId)) return;
    int id = BufferFor(clip);
    if (id <= 0) return;
    sw_audio_play(id, volume, playerId);
    // Counts the play even when the page drops it because its context is not running.
    ++started_;
}

void WebAudio::SetMuted(int playerId, bool muted) {
    if (muted) {
        muted_.insert(playerId);
        // Stopped sources do not come back: unmuting lets later plays through but resumes nothing.
        sw_audio_stop(playerId);
    } else {
        muted_.erase(playerId);
    }
}

void WebAudio::SetMasterDb(float db) {
    sw_audio_master(db);
}

} // namespace sw
