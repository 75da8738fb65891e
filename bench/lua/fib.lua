-- The fib workload of bench/sketches/fib.ino, run for arg[1] passes.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local result = 0
local passes = tonumber(arg[1]) or 1
for _ = 1, passes do result = fib(20) end
print(result)
