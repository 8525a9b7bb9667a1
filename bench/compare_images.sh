# The bundled samples that the output comparisons run on, sourced by
# compare_outputs.sh and compare_tree.sh: sets `images`, the small ones
# only when $mode is quick.
images=(chelsea_48x32.ppm coffee_60x40.ppm rocket_64x43.ppm camera_48x48.pgm clock_64x48.pgm)
if [ "$mode" != quick ]; then
  images+=(chelsea_240x160.ppm coffee_180x120.ppm rocket_211x141.ppm camera_160x160.pgm clock_200x150.pgm
           coffee_481x321.ppm)
fi
