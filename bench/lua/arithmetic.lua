-- The arithmetic workload of bench/sketches/arithmetic.ino, run for arg[1] passes.
local result = 0
local function pass()
  local acc = 0.0
  local hits = 0
  local i = 0
  while i < 150000 do
    acc = acc + i * 0.5
    if i % 7 == 3 then
      hits = hits + 1
    end
    if acc > 1000000 then
      acc = acc - 1000000
    end
    i = i + 1
  end
  result = acc + hits
end
local passes = tonumber(arg[1]) or 1
for _ = 1, passes do pass() end
print(result)
