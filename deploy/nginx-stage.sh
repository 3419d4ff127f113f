# Sourced by deploy/check-nginx.sh and deploy/rehearse.sh: lays out the shipped
# nginx files in a temp prefix, as the install steps put them under /etc/nginx,
# with the ports and paths of a test instead of the real ones.
#
#   stage_nginx DIR HTTP_PORT HTTPS_PORT SITE_DIR UPSTREAM_PORT1 UPSTREAM_PORT2 UPSTREAM_PORT3 [EXTRA_HTTP_CONF]
#
# Makes a self-signed certificate for scratchword.example, writes DIR/conf/nginx.conf (a main file like
# Debian's, loading the brotli module when it is installed) and the site and snippets beside it. Start
# with: nginx -e DIR/logs/error.log -p DIR -c DIR/conf/nginx.conf
stage_nginx() {
  local dir=$1 http=$2 https=$3 site=$4 u1=$5 u2=$6 u3=$7 extra=${8:-}
  local deploy
  deploy=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  mkdir -p "$dir/conf/snippets" "$dir/conf/sites" "$dir/logs" "$dir/temp" "$dir/acme"
  openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=scratchword.example \
    -addext subjectAltName=DNS:scratchword.example \
    -keyout "$dir/conf/tls.key" -out "$dir/conf/tls.crt" 2>/dev/null
  cp /etc/nginx/mime.types "$dir/conf/mime.types"

  local modules=""
  if [ -f /usr/lib/nginx/modules/ngx_http_brotli_static_module.so ]; then
    modules="load_module /usr/lib/nginx/modules/ngx_http_brotli_static_module.so;"
    cp "$deploy/nginx-brotli.conf" "$dir/conf/snippets/scratchword-brotli.conf"
  fi
  cp "$deploy/nginx-proxy.conf" "$dir/conf/snippets/scratchword-proxy.conf"
  sed -e "s|/etc/letsencrypt/live/scratchword.example/fullchain.pem|$dir/conf/tls.crt|" \
      -e "s|/etc/letsencrypt/live/scratchword.example/privkey.pem|$dir/conf/tls.key|" \
      "$deploy/nginx-tls.conf" > "$dir/conf/snippets/scratchword-tls.conf"
  sed -e "s|listen 80\b|listen $http|; s|listen \[::\]:80\b|listen [::]:$http|" \
      -e "s|listen 443\b|listen $https|; s|listen \[::\]:443\b|listen [::]:$https|" \
      -e "s|127.0.0.1:8091|127.0.0.1:$u1|; s|127.0.0.1:8092|127.0.0.1:$u2|; s|127.0.0.1:8093|127.0.0.1:$u3|" \
      -e "s|root /usr/local/share/scratchword/site;|root $site;|" \
      -e "s|root /var/www/letsencrypt;|root $dir/acme;|" \
      "$deploy/nginx.conf" > "$dir/conf/sites/scratchword.conf"

  cat > "$dir/conf/nginx.conf" <<EOF
$modules
worker_processes ${NGINX_WORKERS:-2};
pid $dir/nginx.pid;
error_log $dir/logs/error.log warn;
events { worker_connections 4096; }
http {
    sendfile on;
    tcp_nopush on;
    include mime.types;
    default_type application/octet-stream;
    access_log off;
    client_body_temp_path $dir/temp/body;
    proxy_temp_path $dir/temp/proxy;
    fastcgi_temp_path $dir/temp/fastcgi;
    uwsgi_temp_path $dir/temp/uwsgi;
    scgi_temp_path $dir/temp/scgi;
    $extra
    include sites/scratchword.conf;
}
EOF
}
