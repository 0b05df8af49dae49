// Sources of this part of the bridge live here.
