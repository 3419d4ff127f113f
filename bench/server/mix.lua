-- wrk script: the game's traffic against scratchword-stats.
-- Nine fetches to one report, spread evenly over LEVELS levels (default
-- 10,000: 200 packs x 50 levels). REPORTS=0 sends fetches only; BANDS=1 turns
-- one fetch in ten into a bands fetch (the level end's histogram: one per report). Counts non-200 replies per thread and prints
-- requests/s and latency percentiles in one parsable line at the end.

local threads = {}

function setup(thread)
  thread:set("id", #threads + 1)
  table.insert(threads, thread)
end

local levels = tonumber(os.getenv("LEVELS") or "10000")
local reportEvery = (os.getenv("REPORTS") == "0") and 0 or 10
local bands = os.getenv("BANDS") == "1"
local counter = 0
local bad = 0
local headers = { ["Content-Type"] = "application/x-www-form-urlencoded" }

function init(args)
  math.randomseed(os.time() + id * 7919)
end

function request()
  counter = counter + 1
  local n = math.random(0, levels - 1)
  local pack = math.floor(n / 50) + 1
  local level = n % 50 + 1
  if reportEvery > 0 and counter % reportEvery == 0 then
    local body = string.format("pack=%d&level=%d&percent=%d", pack, level, math.random(0, 100))
    return wrk.format("POST", "/pictures/set_params.php", headers, body)
  end
  local body = string.format("pack=%d&level=%d", pack, level)
  if bands and counter % 10 == 5 then
    return wrk.format("POST", "/pictures/get_bands.php", headers, body)
  end
  return wrk.format("POST", "/pictures/get_params.php", headers, body)
end

function response(status, hdrs, body)
  if status ~= 200 then
    bad = bad + 1
  end
end

function done(summary, latency, requests)
  local nonOk = 0
  for _, t in ipairs(threads) do
    nonOk = nonOk + (t:get("bad") or 0)
  end
  local seconds = summary.duration / 1e6
  local errors = summary.errors.connect + summary.errors.read + summary.errors.write + summary.errors.timeout
  io.write(string.format(
    "RESULT requests=%d rps=%.0f p50_ms=%.3f p90_ms=%.3f p99_ms=%.3f max_ms=%.3f non200=%d socket_errors=%d\n",
    summary.requests, summary.requests / seconds,
    latency:percentile(50) / 1000, latency:percentile(90) / 1000, latency:percentile(99) / 1000,
    latency.max / 1000, nonOk, errors))
end
