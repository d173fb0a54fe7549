-- wrk: board reads, half the top ten, half a player's rank and neighbours (tokens from TOKENS_FILE).
local board = "CgkI_tumbleway_lb_bouncer"
local tokens = {}
for line in io.lines(os.getenv("TOKENS_FILE")) do tokens[#tokens + 1] = line end
local n = 0
request = function()
  n = n + 1
  if n % 2 == 0 then
    return wrk.format("GET", "/v1/leaderboards/" .. board .. "/top?limit=10")
  end
  local token = tokens[(n * 7919) % #tokens + 1]
  return wrk.format("GET", "/v1/leaderboards/" .. board .. "/me?around=2", {["Authorization"] = "Bearer " .. token})
end
