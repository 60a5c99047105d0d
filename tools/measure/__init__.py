"""Measuring the running programs: steps presented per second, CPU time, wake-ups and memory.
Run from the repository's root as python3 -m tools.measure.wine or tools.measure.side_by_side;
scripts/measure-wine.sh and scripts/measure-side-by-side.sh build what they need first."""
