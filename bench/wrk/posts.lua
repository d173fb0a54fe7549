-- wrk: acknowledged writes, achievement progress from many players (tokens from TOKENS_FILE): each one a
-- token check, a Lua script on the master and a WAIT for a replica.
local achievement = "CgkI_tumbleway_ach_500"
local tokens = {}
for line in io.lines(os.getenv("TOKENS_FILE")) do tokens[#tokens + 1] = line end
local n = 0
request = function()
  n = n + 1
  local token = tokens[(n * 7919) % #tokens + 1]
  return wrk.format("POST", "/v1/achievements/" .. achievement,
    {["Authorization"] = "Bearer " .. token, ["Content-Type"] = "application/json"},
    '{"progress": ' .. (n % 100) .. '}')
end
