-- The hot-loop workload of bench/sketches/hot_loop.ino, run for arg[1] passes. The sketch's / is
-- always fractional, as Lua's is; its % truncates, which Lua's % matches here since no operand is negative.
local result = 0
local function pass()
  local acc = 0.0
  local hits = 0
  local i = 0
  while i < 150000 do
    local r = i % 7
    local f = i * 0.5 + r / 4
    if f % 2.5 < 0.75 then
      acc = acc + f
    elseif r == 3 then
      hits = hits + 1
    else
      acc = acc - r * 0.25
    end
    i = i + 1
  end
  result = acc + hits
end
local passes = tonumber(arg[1]) or 1
for _ = 1, passes do pass() end
print(result)
