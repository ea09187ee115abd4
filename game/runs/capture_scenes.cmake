# The capture scenes of the raft, the live wires, the map and the shark, and the language review,
# as capture runs (bf_capture_run of check_runs.cmake). Their closest pictures are a fifth of a
# second apart, so eight frames a second of game time keep every one while drawing about half the
# frames (the FPS word where the capture driver takes it; 15 frames a second otherwise).
bf_capture_run(NAME p2shots TIMEOUT 1200 LAST "^shot i_hud_cold$" PICTURE "^shot (.+)$" MIN_PICTURES 22 FPS 8)
bf_capture_run(NAME p3shots TIMEOUT 1200 LAST "^shot f_paddle_right_5$" PICTURE "^shot (.+)$" MIN_PICTURES 12 FPS 8)
# The language review: seven screens from the main menu on, in the language the settings select.
bf_capture_run(NAME langreview TIMEOUT 1200 LAST "^LANGSHOT 07_boon$" PICTURE "^LANGSHOT (.+)$" MIN_PICTURES 7 FPS 8)
